// filter_dialog.cpp: the dialog, four values and a live, zoomable preview of the drawable.
//
// The preview is GIMP's zoom preview of the filter's area (the selection's bounds): at its first
// zoom the whole area fills it, and it can be enlarged and scrolled from there. Each time it needs
// drawing (the values changed, or it was zoomed or scrolled), the part of the area on screen is
// read here at full size on the main loop and handed to the preview queue, which runs the module
// for the whole area's size on a worker thread with the dialog's values in a private settings
// folder. A timer collects the result and, if it still matches what is on screen, mixes it into
// the picture by the selection as GIMP's merge of the real run's result does (selection_mix.h),
// and draws it at the preview's scale (preview_view.h). GimpPreview draws the plain picture before
// asking for a render; the last result is drawn over it at once, so the bevel stays on screen until
// the new one is ready. The user's settings file is written only when OK is pressed, by the caller.
#include <libgimp/gimp.h>
#include <libgimp/gimpui.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "gimp_plugin.h"
#include "hostkit/settings_store.h"
#include "preview_queue.h"
#include "preview_view.h"
#include "selection_mix.h"
#include "setting_label.h"

namespace {

constexpr guint kCollectMilliseconds = 15;
// The preview's largest size: at the first zoom the whole area fits in it, at 1:1 when it is
// smaller.
constexpr int kPreviewWidth = 480;
constexpr int kPreviewHeight = 360;
constexpr int kResetResponse = 1;

struct Dialog {
    FilterArea area;
    ServedFormat served;
    GeglBuffer* source;
    SelectionMask selection;
    FilterSettings values;
    GimpPreview* preview;
    GtkAdjustment* adjustments[4];  // in the record's order
    PreviewQueue queue;
    guint collector;  // the timer that collects renders, 0 while none is pending
    // What the preview shows now beyond the plain picture: the last result drawn, and where.
    PreviewView drawnView;
    std::vector<unsigned char> drawn;
    // The view of the render that runs or waits last, and the plain pixels it was served (the
    // part of the area, in the area's coordinates), kept for the mix by the selection and for
    // the next render of the same part: a change of values then reads nothing from GIMP.
    PreviewView pendingView;
    GeglRectangle readPart;
    std::vector<unsigned char> readPixels;
};

PreviewView CurrentView(const Dialog& dialog) {
    PreviewView view;
    gimp_preview_get_size(dialog.preview, &view.width, &view.height);
    view.factor = gimp_zoom_preview_get_factor(GIMP_ZOOM_PREVIEW(dialog.preview));
    gimp_preview_get_position(dialog.preview, &view.xoff, &view.yoff);
    return view;
}

void Draw(const Dialog& dialog, const std::vector<unsigned char>& pixels, int x, int y, int width,
          int height, int rowstride) {
    static const GimpImageType kTypes[] = {GIMP_GRAY_IMAGE, GIMP_GRAY_IMAGE, GIMP_GRAYA_IMAGE,
                                           GIMP_RGB_IMAGE, GIMP_RGBA_IMAGE};
    gimp_preview_area_draw(GIMP_PREVIEW_AREA(gimp_preview_get_area(dialog.preview)), x, y, width,
                           height, kTypes[dialog.served.channels], pixels.data(), rowstride);
}

void DrawRender(Dialog* dialog, PreviewJob* job) {
    int channels = dialog->served.channels;
    AreaPart part = {job->left, job->top, job->width, job->height};
    MixBySelectionMask(dialog->selection, dialog->served, dialog->area, part, dialog->readPixels,
                       &job->pixels);
    const PreviewView& view = dialog->pendingView;
    dialog->drawn =
        ScaleToView(job->pixels, channels, part, view, dialog->area.width, dialog->area.height);
    dialog->drawnView = view;
    Draw(*dialog, dialog->drawn, 0, 0, view.width, view.height, view.width * channels);
}

gboolean CollectRenders(gpointer data) {
    auto* dialog = static_cast<Dialog*>(data);
    std::unique_ptr<PreviewJob> job = CollectPreview(&dialog->queue);
    if (job) {
        if (!job->error.empty()) {
            g_printerr("button-gimp: preview: %s\n", job->error.c_str());
        } else if (!dialog->queue.waiting && CurrentView(*dialog) == dialog->pendingView &&
                   SameSettings(job->settings, dialog->values)) {
            DrawRender(dialog, job.get());
        }
    }
    if (PreviewsPending(dialog->queue)) return G_SOURCE_CONTINUE;
    dialog->collector = 0;
    return G_SOURCE_REMOVE;
}

// GimpPreview has just drawn the plain picture: the last result goes back over it where it still
// applies (the same zoom; shifted when scrolled), so the bevel does not blink off while the new
// render runs.
void KeepLastResult(const Dialog& dialog, const PreviewView& view) {
    const PreviewView& old = dialog.drawnView;
    if (dialog.drawn.empty() || old.factor != view.factor || old.width != view.width ||
        old.height != view.height) {
        return;
    }
    int dx = old.xoff - view.xoff, dy = old.yoff - view.yoff;
    int x0 = std::max(0, dx), y0 = std::max(0, dy);
    int x1 = std::min(view.width, view.width + dx), y1 = std::min(view.height, view.height + dy);
    if (x0 >= x1 || y0 >= y1) return;
    int channels = dialog.served.channels;
    size_t start = (size_t(y0 - dy) * old.width + size_t(x0 - dx)) * size_t(channels);
    std::vector<unsigned char> part(dialog.drawn.begin() + long(start), dialog.drawn.end());
    Draw(dialog, part, x0, y0, x1 - x0, y1 - y0, old.width * channels);
}

void RequestRender(GimpPreview* /*preview*/, gpointer data) {
    auto* dialog = static_cast<Dialog*>(data);
    PreviewView view = CurrentView(*dialog);
    KeepLastResult(*dialog, view);
    if (dialog->queue.scratchFolder.empty()) return;  // no private folder: no preview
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
    job->settings = dialog->values;
    GeglRectangle part = {job->left, job->top, job->width, job->height};
    if (!gegl_rectangle_equal(&part, &dialog->readPart) || dialog->readPixels.empty()) {
        dialog->readPixels.resize(size_t(job->width) * size_t(job->height) * size_t(job->channels));
        GeglRectangle visible = {dialog->area.x + job->left, dialog->area.y + job->top, job->width,
                                 job->height};
        gegl_buffer_get(dialog->source, &visible, 1.0, dialog->served.format,
                        dialog->readPixels.data(), GEGL_AUTO_ROWSTRIDE, GEGL_ABYSS_NONE);
        dialog->readPart = part;
    }
    job->pixels = dialog->readPixels;
    dialog->pendingView = view;
    QueuePreview(&dialog->queue, std::move(job));
    if (dialog->collector == 0) {
        dialog->collector = g_timeout_add(kCollectMilliseconds, CollectRenders, dialog);
    }
}

// One row of the table: a slider with its number field, bound to one value.
GtkAdjustment* AddValueRow(GtkTable* table, int row, const char* label, const char* tip,
                           std::int32_t* value, SettingRange range, GimpPreview* preview) {
    *value = std::clamp(*value, range.lower, range.upper);
    GtkObject* adjustment = gimp_scale_entry_new(table, 0, row, label, 200, 0, *value, range.lower,
                                                 range.upper, 1, 10, 0, TRUE, 0, 0, tip, nullptr);
    g_signal_connect(adjustment, "value-changed", G_CALLBACK(gimp_int_adjustment_update), value);
    g_signal_connect_swapped(adjustment, "value-changed", G_CALLBACK(gimp_preview_invalidate),
                             preview);
    return GTK_ADJUSTMENT(adjustment);
}

// The dialog's state before any window: the area it shows, the layer's buffers (the selection's
// too, where there is one), the values and the preview's queue with its scratch folder.
void PrepareDialog(const FilterModule& module, gint32 drawable, const FilterSettings& values,
                   Dialog* dialog) {
    if (!FilterAreaOf(drawable, &dialog->area)) dialog->area = FilterArea{0, 0, 0, 0};
    dialog->served = ServedFormatOf(drawable);
    dialog->source = gimp_drawable_get_buffer(drawable);
    gint32 image = gimp_item_get_image(drawable);
    if (!gimp_selection_is_empty(image)) {
        dialog->selection.buffer = gimp_drawable_get_buffer(gimp_image_get_selection(image));
        gimp_drawable_offsets(drawable, &dialog->selection.drawableX, &dialog->selection.drawableY);
    }
    // Each row clamps its value into the dialog's bounds, as the module's own dialog does.
    dialog->values = values;
    dialog->queue.module = &module;
    std::string error;
    if (!MakeScratchFolder(g_get_tmp_dir(), dialog->values, &dialog->queue.scratchFolder, &error)) {
        g_printerr("button-gimp: no preview: %s\n", error.c_str());
    }
}

// The window: the preview over the four rows, with Reset, Cancel and OK.
GtkWidget* MakeWindow(const std::string& title, gint32 drawable, Dialog* dialog) {
    gimp_ui_init("button-gimp", FALSE);
    // No help function: the plug-in installs no help pages, and GIMP's Help button would only say
    // that the user manual is missing.
    GtkWidget* window = gimp_dialog_new(title.c_str(), "button-gimp", nullptr, GtkDialogFlags(0),
                                        nullptr, nullptr, "_Reset", kResetResponse, "_Cancel",
                                        GTK_RESPONSE_CANCEL, "_OK", GTK_RESPONSE_OK, nullptr);
    gtk_dialog_set_alternative_button_order(GTK_DIALOG(window), kResetResponse, GTK_RESPONSE_OK,
                                            GTK_RESPONSE_CANCEL, -1);
    gtk_dialog_set_default_response(GTK_DIALOG(window), GTK_RESPONSE_OK);
    gimp_window_set_transient(GTK_WINDOW(window));

    GtkWidget* box = gtk_vbox_new(FALSE, 12);
    gtk_container_set_border_width(GTK_CONTAINER(box), 12);
    gtk_box_pack_start(GTK_BOX(gtk_dialog_get_content_area(GTK_DIALOG(window))), box, TRUE, TRUE,
                       0);
    GtkWidget* preview = gimp_zoom_preview_new_from_drawable_id(drawable);
    dialog->preview = GIMP_PREVIEW(preview);
    gtk_box_pack_start(GTK_BOX(box), preview, TRUE, TRUE, 0);
    g_signal_connect(preview, "invalidated", G_CALLBACK(RequestRender), dialog);

    // In the order of the procedure's arguments, in the settings' own words, their help the tip.
    GtkWidget* table = gtk_table_new(4, 3, FALSE);
    gtk_table_set_col_spacings(GTK_TABLE(table), 6);
    gtk_table_set_row_spacings(GTK_TABLE(table), 6);
    gtk_box_pack_start(GTK_BOX(box), table, FALSE, FALSE, 0);
    for (int i = 0; i < 4; ++i) {
        const SettingField& field = kSettingFields[i];
        dialog->adjustments[i] =
            AddValueRow(GTK_TABLE(table), i, DialogLabel(field).c_str(), field.help,
                        &(dialog->values.*field.member), field.range, dialog->preview);
    }
    return window;
}

// The whole area at 1:1 when it fits, else fitted into the largest size, keeping its shape.
void SizePreview(const Dialog& dialog) {
    if (dialog.area.width <= 0 || dialog.area.height <= 0) return;
    double shrink = std::min({1.0, double(kPreviewWidth) / dialog.area.width,
                              double(kPreviewHeight) / dialog.area.height});
    gtk_widget_set_size_request(gimp_preview_get_area(dialog.preview),
                                std::max(1, int(std::lround(dialog.area.width * shrink))),
                                std::max(1, int(std::lround(dialog.area.height * shrink))));
}

// Lets go of what the dialog held: its previews, the window, the buffers, the scratch folder.
void CloseDialog(Dialog* dialog, GtkWidget* window) {
    StopPreviews(&dialog->queue);
    if (dialog->collector != 0) g_source_remove(dialog->collector);
    gtk_widget_destroy(window);
    g_object_unref(dialog->source);
    if (dialog->selection.buffer != nullptr) g_object_unref(dialog->selection.buffer);
    if (!dialog->queue.scratchFolder.empty()) RemoveScratchFolder(dialog->queue.scratchFolder);
}

}  // namespace

bool RunFilterDialog(const FilterModule& module, const std::string& title, gint32 drawable,
                     FilterSettings* values) {
    Dialog dialog = {};
    PrepareDialog(module, drawable, *values, &dialog);
    GtkWidget* window = MakeWindow(title, drawable, &dialog);
    gtk_widget_show_all(window);
    SizePreview(dialog);
    int response;
    while ((response = gimp_dialog_run(GIMP_DIALOG(window))) == kResetResponse) {
        for (int i = 0; i < 4; ++i) {
            gtk_adjustment_set_value(dialog.adjustments[i], SettingDefault(kSettingFields[i]));
        }
    }
    bool ok = response == GTK_RESPONSE_OK;
    CloseDialog(&dialog, window);
    if (ok) *values = dialog.values;
    return ok;
}
