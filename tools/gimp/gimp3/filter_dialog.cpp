// filter_dialog.cpp: the GIMP 3 dialog, the procedure's arguments and a live, zoomable preview
// of the drawable.
//
// GimpProcedureDialog builds the fields from the declared arguments and keeps them in the
// procedure's config; GIMP's zoom preview above them shows the filter's area (the selection's
// bounds), fitted to the preview at its first zoom and enlarged from there. Each time the preview
// needs drawing (a value changed in the config, or the preview was zoomed or scrolled), the part
// of the area on screen is read here at full size on the main loop and handed to the preview
// queue, which runs the module for the whole area's size on a worker thread with the config's
// values in a private settings folder. A timer collects the result and, if it still matches what
// is on screen, draws it scaled to the preview and mixed into the picture by the selection, as
// GIMP's merge of the real run's result is.
#include <libgimp/gimpui.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "gimp3_plugin.h"
#include "hostkit/settings_store.h"
#include "preview_queue.h"

namespace {

constexpr guint kCollectMilliseconds = 15;

struct Dialog {
    FilterArea area;
    ServedFormat served;
    GeglBuffer* source;
    GeglBuffer* mask;  // the selection's, null without one
    int maskX;         // the drawable's offset in the image, where the mask lies
    int maskY;
    GimpProcedureConfig* config;
    GimpPreview* preview;
    PreviewQueue queue;
    guint collector;  // the timer that collects renders, 0 while none is pending
};

// What the preview shows now: the part of the area on screen, in the drawable's coordinates, and
// the scale from it to the preview's pixels (the preview's size and its position, in preview
// pixels, within the whole area at that scale).
struct ShownPart {
    GeglRectangle source;
    double scale;
    int width;
    int height;
    int left;
    int top;
};
ShownPart Shown(const Dialog& dialog) {
    ShownPart shown = {};
    gimp_preview_get_size(dialog.preview, &shown.width, &shown.height);
    gimp_preview_get_offsets(dialog.preview, &shown.left, &shown.top);
    double zoom = gimp_zoom_preview_get_factor(GIMP_ZOOM_PREVIEW(dialog.preview));
    if (shown.width <= 0 || shown.height <= 0 || dialog.area.width <= 0) return shown;
    // At zoom 1 the area's width fills the preview's; its height follows at the same scale.
    shown.scale = double(shown.width) * zoom / double(dialog.area.width);
    int x0 = int(std::floor(shown.left / shown.scale));
    int y0 = int(std::floor(shown.top / shown.scale));
    int x1 = int(std::ceil((shown.left + shown.width) / shown.scale));
    int y1 = int(std::ceil((shown.top + shown.height) / shown.scale));
    x0 = std::clamp(x0, 0, dialog.area.width);
    y0 = std::clamp(y0, 0, dialog.area.height);
    x1 = std::clamp(x1, x0, dialog.area.width);
    y1 = std::clamp(y1, y0, dialog.area.height);
    shown.source = {dialog.area.x + x0, dialog.area.y + y0, x1 - x0, y1 - y0};
    return shown;
}

bool StillShown(const Dialog& dialog, const PreviewJob& job, ShownPart* shown) {
    *shown = Shown(dialog);
    FilterSettings v = ConfigValues(dialog.config);
    return job.left == shown->source.x - dialog.area.x &&
           job.top == shown->source.y - dialog.area.y && job.width == shown->source.width &&
           job.height == shown->source.height && job.settings.frameWidth == v.frameWidth &&
           job.settings.frameHeight == v.frameHeight && job.settings.tone == v.tone &&
           job.settings.blur == v.blur;
}

// The preview's pixels of buffer (laid out in the drawable's coordinates, offset by dx, dy) at
// the shown scale.
std::vector<unsigned char> Scaled(GeglBuffer* buffer, const Babl* format, int channels,
                                  const ShownPart& shown, const Dialog& dialog, int dx, int dy) {
    std::vector<unsigned char> pixels(size_t(shown.width) * size_t(shown.height) *
                                      size_t(channels));
    GeglRectangle wanted = {int(std::lround((dialog.area.x + dx) * shown.scale)) + shown.left,
                            int(std::lround((dialog.area.y + dy) * shown.scale)) + shown.top,
                            shown.width, shown.height};
    gegl_buffer_get(buffer, &wanted, shown.scale, format, pixels.data(), GEGL_AUTO_ROWSTRIDE,
                    GEGL_ABYSS_CLAMP);
    return pixels;
}

void DrawRender(const Dialog& dialog, PreviewJob* job, const ShownPart& shown) {
    int channels = dialog.served.channels;
    GeglBuffer* render = gegl_buffer_new(&shown.source, dialog.served.format);
    gegl_buffer_set(render, &shown.source, 0, dialog.served.format, job->pixels.data(),
                    GEGL_AUTO_ROWSTRIDE);
    std::vector<unsigned char> pixels =
        Scaled(render, dialog.served.format, channels, shown, dialog, 0, 0);
    g_object_unref(render);
    if (dialog.mask != nullptr) {
        std::vector<unsigned char> original =
            Scaled(dialog.source, dialog.served.format, channels, shown, dialog, 0, 0);
        std::vector<unsigned char> mask =
            Scaled(dialog.mask, babl_format("Y u8"), 1, shown, dialog, dialog.maskX, dialog.maskY);
        for (size_t p = 0; p < mask.size(); ++p) {
            unsigned weight = mask[p];
            for (int c = 0; c < channels; ++c) {
                size_t i = p * size_t(channels) + size_t(c);
                pixels[i] = static_cast<unsigned char>(
                    (original[i] * (255 - weight) + pixels[i] * weight + 127) / 255);
            }
        }
    }
    static const GimpImageType kTypes[] = {GIMP_GRAY_IMAGE, GIMP_GRAY_IMAGE, GIMP_GRAYA_IMAGE,
                                           GIMP_RGB_IMAGE, GIMP_RGBA_IMAGE};
    gimp_preview_area_draw(GIMP_PREVIEW_AREA(gimp_preview_get_area(dialog.preview)), 0, 0,
                           shown.width, shown.height, kTypes[channels], pixels.data(),
                           shown.width * channels);
}

gboolean CollectRenders(gpointer data) {
    auto* dialog = static_cast<Dialog*>(data);
    std::unique_ptr<PreviewJob> job = CollectPreview(&dialog->queue);
    if (job) {
        ShownPart shown;
        if (!job->error.empty()) {
            g_printerr("button-gimp3: preview: %s\n", job->error.c_str());
        } else if (StillShown(*dialog, *job, &shown)) {
            DrawRender(*dialog, job.get(), shown);
        }
    }
    if (PreviewsPending(dialog->queue)) return G_SOURCE_CONTINUE;
    dialog->collector = 0;
    return G_SOURCE_REMOVE;
}

void RequestRender(GimpPreview* /*preview*/, gpointer data) {
    auto* dialog = static_cast<Dialog*>(data);
    if (dialog->queue.scratchFolder.empty()) return;  // no private folder: no preview
    ShownPart shown = Shown(*dialog);
    if (shown.source.width <= 0 || shown.source.height <= 0) return;
    auto job = std::make_unique<PreviewJob>();
    job->areaWidth = dialog->area.width;
    job->areaHeight = dialog->area.height;
    job->left = shown.source.x - dialog->area.x;
    job->top = shown.source.y - dialog->area.y;
    job->width = shown.source.width;
    job->height = shown.source.height;
    job->channels = dialog->served.channels;
    job->settings = ConfigValues(dialog->config);
    // Values outside the bounds never reach the module; the config keeps within them anyway.
    if (!FirstOutOfBounds(job->settings).empty()) return;
    job->pixels.resize(size_t(job->width) * size_t(job->height) * size_t(job->channels));
    gegl_buffer_get(dialog->source, &shown.source, 1.0, dialog->served.format, job->pixels.data(),
                    GEGL_AUTO_ROWSTRIDE, GEGL_ABYSS_NONE);
    QueuePreview(&dialog->queue, std::move(job));
    if (dialog->collector == 0) {
        dialog->collector = g_timeout_add(kCollectMilliseconds, CollectRenders, dialog);
    }
}

void ValuesChanged(GObject* /*config*/, GParamSpec* /*property*/, gpointer preview) {
    gimp_preview_invalidate(GIMP_PREVIEW(preview));
}

}  // namespace

bool RunFilterDialog(const FilterModule& module, GimpProcedure* procedure,
                     GimpProcedureConfig* config, const std::string& title,
                     GimpDrawable* drawable) {
    Dialog dialog = {};
    if (!FilterAreaOf(drawable, &dialog.area)) dialog.area = FilterArea{0, 0, 0, 0};
    dialog.served = ServedFormatOf(drawable);
    dialog.source = gimp_drawable_get_buffer(drawable);
    GimpImage* image = gimp_item_get_image(GIMP_ITEM(drawable));
    if (!gimp_selection_is_empty(image)) {
        dialog.mask = gimp_drawable_get_buffer(GIMP_DRAWABLE(gimp_image_get_selection(image)));
        gimp_drawable_get_offsets(drawable, &dialog.maskX, &dialog.maskY);
    }
    dialog.config = config;
    dialog.queue.module = &module;
    std::string error;
    if (!MakeScratchFolder(g_get_tmp_dir(), ConfigValues(config), &dialog.queue.scratchFolder,
                           &error)) {
        g_printerr("button-gimp3: no preview: %s\n", error.c_str());
    }

    gimp_ui_init("button-gimp3");
    GtkWidget* window = gimp_procedure_dialog_new(procedure, config, title.c_str());
    GtkWidget* preview = gimp_zoom_preview_new_from_drawable(drawable);
    dialog.preview = GIMP_PREVIEW(preview);
    gtk_box_pack_start(GTK_BOX(gtk_dialog_get_content_area(GTK_DIALOG(window))), preview, TRUE,
                       TRUE, 0);
    gtk_widget_show(preview);
    g_signal_connect(preview, "invalidated", G_CALLBACK(RequestRender), &dialog);
    gulong watch = g_signal_connect(config, "notify", G_CALLBACK(ValuesChanged), preview);
    gimp_procedure_dialog_fill(GIMP_PROCEDURE_DIALOG(window), nullptr);

    bool ok = gimp_procedure_dialog_run(GIMP_PROCEDURE_DIALOG(window));

    g_signal_handler_disconnect(config, watch);
    StopPreviews(&dialog.queue);
    if (dialog.collector != 0) g_source_remove(dialog.collector);
    gtk_widget_destroy(window);
    g_object_unref(dialog.source);
    if (dialog.mask != nullptr) g_object_unref(dialog.mask);
    if (!dialog.queue.scratchFolder.empty()) RemoveScratchFolder(dialog.queue.scratchFolder);
    return ok;
}
