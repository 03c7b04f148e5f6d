// filter_dialog.cpp: the dialog, four values and a live preview of the drawable.
//
// The preview shows the drawable at its own scale, scrolled over the filter's area. Each time it
// needs drawing (the values changed, or it was scrolled or resized), the visible pixels are read
// here on the main loop and handed to the preview queue, which runs the module for the whole
// area's size on a worker thread with the dialog's values in a private settings folder; a timer
// collects the result and draws it if it still matches what is on screen. The user's settings
// file is written only when OK is pressed, by the caller.
#include <libgimp/gimp.h>
#include <libgimp/gimpui.h>

#include <algorithm>
#include <cstdint>

#include "gimp_plugin.h"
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
    FilterSettings values;
    GimpPreview* preview;
    PreviewQueue queue;
    guint collector;  // the timer that collects renders, 0 while none is pending
};

// The part of the filter area the preview shows now, relative to the area; false when the
// preview reaches outside it (its bounds are the area, so only in passing).
bool VisiblePart(const Dialog& dialog, int* left, int* top, int* width, int* height) {
    gint x, y, w, h;
    gimp_preview_get_position(dialog.preview, &x, &y);
    gimp_preview_get_size(dialog.preview, &w, &h);
    *left = x - dialog.area.x;
    *top = y - dialog.area.y;
    *width = w;
    *height = h;
    return *left >= 0 && *top >= 0 && w > 0 && h > 0 && *left + w <= dialog.area.width &&
           *top + h <= dialog.area.height;
}

bool StillShown(const Dialog& dialog, const PreviewJob& job) {
    int left, top, width, height;
    if (!VisiblePart(dialog, &left, &top, &width, &height)) return false;
    const FilterSettings& v = dialog.values;
    return job.left == left && job.top == top && job.width == width && job.height == height &&
           job.settings.frameWidth == v.frameWidth && job.settings.frameHeight == v.frameHeight &&
           job.settings.tone == v.tone && job.settings.blur == v.blur;
}

gboolean CollectRenders(gpointer data) {
    auto* dialog = static_cast<Dialog*>(data);
    std::unique_ptr<PreviewJob> job = CollectPreview(&dialog->queue);
    if (job) {
        if (!job->error.empty()) {
            g_printerr("button-gimp: preview: %s\n", job->error.c_str());
        } else if (StillShown(*dialog, *job)) {
            gimp_preview_draw_buffer(dialog->preview, job->pixels.data(),
                                     job->width * job->channels);
        }
    }
    if (PreviewsPending(dialog->queue)) return G_SOURCE_CONTINUE;
    dialog->collector = 0;
    return G_SOURCE_REMOVE;
}

void RequestRender(GimpPreview* /*preview*/, gpointer data) {
    auto* dialog = static_cast<Dialog*>(data);
    if (dialog->queue.scratchFolder.empty()) return;  // no private folder: no preview
    auto job = std::make_unique<PreviewJob>();
    if (!VisiblePart(*dialog, &job->left, &job->top, &job->width, &job->height)) return;
    job->areaWidth = dialog->area.width;
    job->areaHeight = dialog->area.height;
    job->channels = dialog->served.channels;
    job->settings = dialog->values;
    job->pixels.resize(size_t(job->width) * size_t(job->height) * size_t(job->channels));
    GeglRectangle visible = {dialog->area.x + job->left, dialog->area.y + job->top, job->width,
                             job->height};
    gegl_buffer_get(dialog->source, &visible, 1.0, dialog->served.format, job->pixels.data(),
                    GEGL_AUTO_ROWSTRIDE, GEGL_ABYSS_NONE);
    QueuePreview(&dialog->queue, std::move(job));
    if (dialog->collector == 0) {
        dialog->collector = g_timeout_add(kCollectMilliseconds, CollectRenders, dialog);
    }
}

// One row of the table: a slider with its number field, bound to one value.
void AddValueRow(GtkTable* table, int row, const char* label, std::int32_t* value,
                 SettingRange range, GimpPreview* preview) {
    *value = std::clamp(*value, range.lower, range.upper);
    GtkObject* adjustment =
        gimp_scale_entry_new(table, 0, row, label, 200, 0, *value, range.lower, range.upper, 1, 10,
                             0, TRUE, 0, 0, nullptr, nullptr);
    g_signal_connect(adjustment, "value-changed", G_CALLBACK(gimp_int_adjustment_update), value);
    g_signal_connect_swapped(adjustment, "value-changed", G_CALLBACK(gimp_preview_invalidate),
                             preview);
}

}  // namespace

bool RunFilterDialog(const FilterModule& module, const std::string& title, gint32 drawable,
                     FilterSettings* values) {
    Dialog dialog = {};
    if (!FilterAreaOf(drawable, &dialog.area)) dialog.area = FilterArea{0, 0, 0, 0};
    dialog.served = ServedFormatOf(drawable);
    dialog.source = gimp_drawable_get_buffer(drawable);
    // Each row clamps its value into the dialog's bounds, as the module's own dialog does.
    dialog.values = *values;
    dialog.queue.module = &module;
    std::string error;
    if (!MakeScratchFolder(g_get_tmp_dir(), dialog.values, &dialog.queue.scratchFolder, &error)) {
        g_printerr("button-gimp: no preview: %s\n", error.c_str());
    }

    gimp_ui_init("button-gimp", FALSE);
    GtkWidget* window = gimp_dialog_new(title.c_str(), "button-gimp", nullptr, GtkDialogFlags(0),
                                        gimp_standard_help_func, "plug-in-button", "_Cancel",
                                        GTK_RESPONSE_CANCEL, "_OK", GTK_RESPONSE_OK, nullptr);
    gtk_dialog_set_alternative_button_order(GTK_DIALOG(window), GTK_RESPONSE_OK,
                                            GTK_RESPONSE_CANCEL, -1);
    gtk_dialog_set_default_response(GTK_DIALOG(window), GTK_RESPONSE_OK);
    gimp_window_set_transient(GTK_WINDOW(window));

    GtkWidget* box = gtk_vbox_new(FALSE, 12);
    gtk_container_set_border_width(GTK_CONTAINER(box), 12);
    gtk_box_pack_start(GTK_BOX(gtk_dialog_get_content_area(GTK_DIALOG(window))), box, TRUE, TRUE,
                       0);
    GtkWidget* preview = gimp_drawable_preview_new_from_drawable_id(drawable);
    dialog.preview = GIMP_PREVIEW(preview);
    gtk_box_pack_start(GTK_BOX(box), preview, TRUE, TRUE, 0);
    g_signal_connect(preview, "invalidated", G_CALLBACK(RequestRender), &dialog);

    GtkWidget* table = gtk_table_new(4, 3, FALSE);
    gtk_table_set_col_spacings(GTK_TABLE(table), 6);
    gtk_table_set_row_spacings(GTK_TABLE(table), 6);
    gtk_box_pack_start(GTK_BOX(box), table, FALSE, FALSE, 0);
    AddValueRow(GTK_TABLE(table), 0, "_Width (pixels):", &dialog.values.frameWidth, kFrameRange,
                dialog.preview);
    AddValueRow(GTK_TABLE(table), 1, "_Height (pixels):", &dialog.values.frameHeight, kFrameRange,
                dialog.preview);
    AddValueRow(GTK_TABLE(table), 2, "_Blur (passes):", &dialog.values.blur, kBlurRange,
                dialog.preview);
    AddValueRow(GTK_TABLE(table), 3, "_Tone (%):", &dialog.values.tone, kToneRange, dialog.preview);
    gtk_widget_show_all(window);
    // After the preview took its style, which sets a small default size.
    gtk_widget_set_size_request(gimp_preview_get_area(dialog.preview),
                                std::min(dialog.area.width, kPreviewWidth),
                                std::min(dialog.area.height, kPreviewHeight));

    bool ok = gimp_dialog_run(GIMP_DIALOG(window)) == GTK_RESPONSE_OK;

    StopPreviews(&dialog.queue);
    if (dialog.collector != 0) g_source_remove(dialog.collector);
    gtk_widget_destroy(window);
    g_object_unref(dialog.source);
    if (!dialog.queue.scratchFolder.empty()) RemoveScratchFolder(dialog.queue.scratchFolder);
    if (ok) *values = dialog.values;
    return ok;
}
