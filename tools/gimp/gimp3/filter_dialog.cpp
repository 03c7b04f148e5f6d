// filter_dialog.cpp: the GIMP 3 dialog, the procedure's arguments and a live preview of the
// drawable.
//
// GimpProcedureDialog builds the fields from the declared arguments and keeps them in the
// procedure's config; a drawable preview above them shows the filter's area at its own scale.
// Each time the preview needs drawing (a value changed in the config, or the preview was scrolled
// or resized), the visible pixels within the filter's area are read here on the main loop and
// handed to the preview queue, which runs the module for the whole area's size on a worker thread
// with the config's values in a private settings folder; a timer collects the result and draws
// it, with the pixels around the area as they are, if it still matches what is on screen.
#include <libgimp/gimpui.h>

#include <algorithm>
#include <vector>

#include "gimp3_plugin.h"
#include "hostkit/settings_store.h"
#include "preview_queue.h"

namespace {

constexpr guint kCollectMilliseconds = 15;
// The preview's largest size on opening: room for a small picture whole, and for enough of a large
// one to judge the bevel's bands.
constexpr int kPreviewWidth = 480;
constexpr int kPreviewHeight = 360;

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

// What the preview shows now, in the drawable's coordinates, and the part of it within the
// filter area (empty when none is). With a selection GIMP's preview shows a margin around the
// selection's bounds, which OK leaves as it is.
struct ShownPart {
    GeglRectangle visible;
    GeglRectangle inArea;
};
ShownPart Shown(const Dialog& dialog) {
    ShownPart shown = {};
    gimp_preview_get_position(dialog.preview, &shown.visible.x, &shown.visible.y);
    gimp_preview_get_size(dialog.preview, &shown.visible.width, &shown.visible.height);
    GeglRectangle area = {dialog.area.x, dialog.area.y, dialog.area.width, dialog.area.height};
    if (!gegl_rectangle_intersect(&shown.inArea, &shown.visible, &area)) shown.inArea = {};
    return shown;
}

bool StillShown(const Dialog& dialog, const PreviewJob& job, ShownPart* shown) {
    *shown = Shown(dialog);
    FilterSettings v = ConfigValues(dialog.config);
    return job.left == shown->inArea.x - dialog.area.x &&
           job.top == shown->inArea.y - dialog.area.y && job.width == shown->inArea.width &&
           job.height == shown->inArea.height && job.settings.frameWidth == v.frameWidth &&
           job.settings.frameHeight == v.frameHeight && job.settings.tone == v.tone &&
           job.settings.blur == v.blur;
}

// The preview's pixels: the drawable's as they are, with the render over the part in the area
// mixed in by the selection as GIMP's merge of the shadow buffer mixes the real run's. They are
// drawn on the preview's area directly, as they already hold the selection's effect.
void DrawRender(const Dialog& dialog, const PreviewJob& job, const ShownPart& shown) {
    int channels = dialog.served.channels;
    size_t rowBytes = size_t(shown.visible.width) * size_t(channels);
    std::vector<unsigned char> pixels(rowBytes * size_t(shown.visible.height));
    gegl_buffer_get(dialog.source, &shown.visible, 1.0, dialog.served.format, pixels.data(),
                    GEGL_AUTO_ROWSTRIDE, GEGL_ABYSS_NONE);
    std::vector<unsigned char> mask;
    if (dialog.mask != nullptr) {
        mask.resize(size_t(job.width) * size_t(job.height));
        GeglRectangle inImage = {shown.inArea.x + dialog.maskX, shown.inArea.y + dialog.maskY,
                                 job.width, job.height};
        gegl_buffer_get(dialog.mask, &inImage, 1.0, babl_format("Y u8"), mask.data(),
                        GEGL_AUTO_ROWSTRIDE, GEGL_ABYSS_NONE);
    }
    size_t offset = size_t(shown.inArea.x - shown.visible.x) * size_t(channels);
    for (int y = 0; y < job.height; ++y) {
        unsigned char* row =
            &pixels[size_t(shown.inArea.y - shown.visible.y + y) * rowBytes + offset];
        const unsigned char* render = &job.pixels[size_t(y) * size_t(job.width) * size_t(channels)];
        for (int x = 0; x < job.width; ++x) {
            unsigned weight = mask.empty() ? 255 : mask[size_t(y) * size_t(job.width) + size_t(x)];
            for (int c = 0; c < channels; ++c) {
                size_t i = size_t(x) * size_t(channels) + size_t(c);
                row[i] = static_cast<unsigned char>(
                    (row[i] * (255 - weight) + render[i] * weight + 127) / 255);
            }
        }
    }
    static const GimpImageType kTypes[] = {GIMP_GRAY_IMAGE, GIMP_GRAY_IMAGE, GIMP_GRAYA_IMAGE,
                                           GIMP_RGB_IMAGE, GIMP_RGBA_IMAGE};
    gimp_preview_area_draw(GIMP_PREVIEW_AREA(gimp_preview_get_area(dialog.preview)), 0, 0,
                           shown.visible.width, shown.visible.height, kTypes[channels],
                           pixels.data(), int(rowBytes));
}

gboolean CollectRenders(gpointer data) {
    auto* dialog = static_cast<Dialog*>(data);
    std::unique_ptr<PreviewJob> job = CollectPreview(&dialog->queue);
    if (job) {
        ShownPart shown;
        if (!job->error.empty()) {
            g_printerr("button-gimp3: preview: %s\n", job->error.c_str());
        } else if (StillShown(*dialog, *job, &shown)) {
            DrawRender(*dialog, *job, shown);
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
    if (shown.inArea.width <= 0 || shown.inArea.height <= 0) return;  // nothing OK would change
    auto job = std::make_unique<PreviewJob>();
    job->areaWidth = dialog->area.width;
    job->areaHeight = dialog->area.height;
    job->left = shown.inArea.x - dialog->area.x;
    job->top = shown.inArea.y - dialog->area.y;
    job->width = shown.inArea.width;
    job->height = shown.inArea.height;
    job->channels = dialog->served.channels;
    job->settings = ConfigValues(dialog->config);
    // Values outside the bounds never reach the module; the config keeps within them anyway.
    if (!FirstOutOfBounds(job->settings).empty()) return;
    job->pixels.resize(size_t(job->width) * size_t(job->height) * size_t(job->channels));
    gegl_buffer_get(dialog->source, &shown.inArea, 1.0, dialog->served.format, job->pixels.data(),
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
    GtkWidget* preview = gimp_drawable_preview_new_from_drawable(drawable);
    dialog.preview = GIMP_PREVIEW(preview);
    gtk_box_pack_start(GTK_BOX(gtk_dialog_get_content_area(GTK_DIALOG(window))), preview, TRUE,
                       TRUE, 0);
    gtk_widget_show(preview);
    g_signal_connect(preview, "invalidated", G_CALLBACK(RequestRender), &dialog);
    gulong watch = g_signal_connect(config, "notify", G_CALLBACK(ValuesChanged), preview);
    gimp_procedure_dialog_fill(GIMP_PROCEDURE_DIALOG(window), nullptr);
    gtk_widget_set_size_request(gimp_preview_get_area(dialog.preview),
                                std::min(dialog.area.width, kPreviewWidth),
                                std::min(dialog.area.height, kPreviewHeight));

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
