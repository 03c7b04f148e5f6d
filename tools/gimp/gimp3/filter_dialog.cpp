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
// is on screen, mixes it into the picture by the selection as GIMP's merge of the real run's
// result does (selection_mix.h) and draws it at the preview's scale (preview_view.h), as the
// GIMP 2.10 dialog does.
#include <libgimp/gimpui.h>

#include <vector>

#include "gimp3_plugin.h"
#include "hostkit/settings_store.h"
#include "preview_queue.h"
#include "preview_view.h"
#include "selection_mix.h"

namespace {

constexpr guint kCollectMilliseconds = 15;

struct Dialog {
    FilterArea area;
    ServedFormat served;
    GeglBuffer* source;
    SelectionMask selection;
    GimpProcedureConfig* config;
    GimpPreview* preview;
    PreviewQueue queue;
    guint collector;  // the timer that collects renders, 0 while none is pending
    // The view of the render that runs or waits last, and the plain pixels it was served (the
    // part of the area, in the area's coordinates), kept for the mix by the selection.
    PreviewView pendingView;
    std::vector<unsigned char> readPixels;
};

PreviewView CurrentView(const Dialog& dialog) {
    PreviewView view;
    gimp_preview_get_size(dialog.preview, &view.width, &view.height);
    view.factor = gimp_zoom_preview_get_factor(GIMP_ZOOM_PREVIEW(dialog.preview));
    gimp_preview_get_offsets(dialog.preview, &view.xoff, &view.yoff);
    return view;
}

void DrawRender(const Dialog& dialog, PreviewJob* job) {
    int channels = dialog.served.channels;
    AreaPart part = {job->left, job->top, job->width, job->height};
    MixBySelectionMask(dialog.selection, dialog.served, dialog.area, part, dialog.readPixels,
                       &job->pixels);
    const PreviewView& view = dialog.pendingView;
    std::vector<unsigned char> pixels =
        ScaleToView(job->pixels, channels, part, view, dialog.area.width, dialog.area.height);
    static const GimpImageType kTypes[] = {GIMP_GRAY_IMAGE, GIMP_GRAY_IMAGE, GIMP_GRAYA_IMAGE,
                                           GIMP_RGB_IMAGE, GIMP_RGBA_IMAGE};
    gimp_preview_area_draw(GIMP_PREVIEW_AREA(gimp_preview_get_area(dialog.preview)), 0, 0,
                           view.width, view.height, kTypes[channels], pixels.data(),
                           view.width * channels);
}

gboolean CollectRenders(gpointer data) {
    auto* dialog = static_cast<Dialog*>(data);
    std::unique_ptr<PreviewJob> job = CollectPreview(&dialog->queue);
    if (job) {
        if (!job->error.empty()) {
            g_printerr("button-gimp3: preview: %s\n", job->error.c_str());
        } else if (!dialog->queue.waiting && CurrentView(*dialog) == dialog->pendingView &&
                   SameSettings(job->settings, ConfigValues(dialog->config))) {
            DrawRender(*dialog, job.get());
        }
    }
    if (PreviewsPending(dialog->queue)) return G_SOURCE_CONTINUE;
    dialog->collector = 0;
    return G_SOURCE_REMOVE;
}

void RequestRender(GimpPreview* /*preview*/, gpointer data) {
    auto* dialog = static_cast<Dialog*>(data);
    if (dialog->queue.scratchFolder.empty()) return;  // no private folder: no preview
    PreviewView view = CurrentView(*dialog);
    AreaPart shown = ShownPart(view, dialog->area.width, dialog->area.height);
    if (shown.width <= 0 || shown.height <= 0) return;
    auto job = std::make_unique<PreviewJob>();
    job->areaWidth = dialog->area.width;
    job->areaHeight = dialog->area.height;
    job->left = shown.left;
    job->top = shown.top;
    job->width = shown.width;
    job->height = shown.height;
    job->channels = dialog->served.channels;
    job->settings = ConfigValues(dialog->config);
    // Values outside the bounds never reach the module; the config keeps within them anyway.
    if (!FirstOutOfBounds(job->settings).empty()) return;
    dialog->readPixels.resize(size_t(job->width) * size_t(job->height) * size_t(job->channels));
    GeglRectangle visible = {dialog->area.x + job->left, dialog->area.y + job->top, job->width,
                             job->height};
    gegl_buffer_get(dialog->source, &visible, 1.0, dialog->served.format, dialog->readPixels.data(),
                    GEGL_AUTO_ROWSTRIDE, GEGL_ABYSS_NONE);
    job->pixels = dialog->readPixels;
    dialog->pendingView = view;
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
        dialog.selection.buffer =
            gimp_drawable_get_buffer(GIMP_DRAWABLE(gimp_image_get_selection(image)));
        gimp_drawable_get_offsets(drawable, &dialog.selection.drawableX,
                                  &dialog.selection.drawableY);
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
    if (dialog.selection.buffer != nullptr) g_object_unref(dialog.selection.buffer);
    if (!dialog.queue.scratchFolder.empty()) RemoveScratchFolder(dialog.queue.scratchFolder);
    return ok;
}
