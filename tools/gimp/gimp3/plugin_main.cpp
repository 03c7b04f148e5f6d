// plugin_main.cpp: the GIMP 3 procedure plug-in-button, its four arguments and its run modes.
//
// GIMP 3 keeps a procedure's values itself: the arguments are declared once, with their bounds,
// defaults, labels and help, and GIMP hands every run a config holding them, the last values of
// an interactive run or a repeat, or the arguments of a call. The dialog is built from the same
// declarations (GimpProcedureDialog), which brings the presets and Reset. Whatever the run mode,
// the module runs on a private folder holding the config's values, so the module's own settings
// file is never the source of a GIMP run.
//
// Every selected drawable is filtered, as one undo step. The module is loaded from the plug-in's
// own folder at registration (the menu entry carries its title) and at each run.
#include <libgimp/gimp.h>
#include <libgimp/gimpui.h>

#include <string>
#include <vector>

#include "gimp3_plugin.h"
#include "hostkit/settings_store.h"
#include "setting_label.h"

namespace {

constexpr char kProcedure[] = "plug-in-button";
constexpr char kBinary[] = "button-gimp3";

// The module's title, or "" with a message when the module beside the plug-in does not load.
std::string ModuleTitle(std::string* error) {
    FilterModule module;
    if (!LoadFilterModule(DefaultModulePath(), &module, error)) return "";
    std::string title = FilterTitle(module);
    UnloadFilterModule(&module);
    return title;
}

GimpValueArray* Failure(GimpProcedure* procedure, GimpPDBStatusType status,
                        const std::string& message) {
    GError* error = g_error_new_literal(GIMP_PLUG_IN_ERROR, 0, message.c_str());
    return gimp_procedure_new_return_values(procedure, status, error);
}

// Each drawable in turn through the module, with the settings file in folder, as one undo step;
// stops at the first that fails. The progress bar is ended on every path.
bool FilterDrawables(const FilterModule& module, GimpImage* image,
                     const std::vector<GimpDrawable*>& drawables, const std::string& folder,
                     std::string* error) {
    gimp_progress_init(FilterTitle(module).c_str());
    gimp_image_undo_group_start(image);
    bool done = true;
    double share = 1.0 / double(drawables.size());
    for (size_t i = 0; i < drawables.size() && done; ++i) {
        done = FilterDrawable(module, drawables[i], folder, ProgressShare{double(i) * share, share},
                              error);
    }
    gimp_image_undo_group_end(image);
    gimp_progress_end();
    return done;
}

GimpValueArray* Run(GimpProcedure* procedure, GimpRunMode mode, GimpImage* image,
                    GimpDrawable** selected, GimpProcedureConfig* config, gpointer /*data*/) {
    gegl_init(nullptr, nullptr);
    std::vector<GimpDrawable*> drawables;
    for (GimpDrawable** d = selected; d != nullptr && *d != nullptr; ++d)
        drawables.push_back(*d);
    if (drawables.empty()) {
        return Failure(procedure, GIMP_PDB_CALLING_ERROR,
                       std::string(kProcedure) + " needs at least one drawable");
    }

    FilterModule module;
    std::string error;
    if (!LoadFilterModule(DefaultModulePath(), &module, &error)) {
        return Failure(procedure, GIMP_PDB_EXECUTION_ERROR, error);
    }
    struct Unload {
        FilterModule* module;
        ~Unload() { UnloadFilterModule(module); }
    } unload{&module};
    std::string title = FilterTitle(module);

    for (GimpDrawable* drawable : drawables) {
        // The image types only grey out the menu entry: a call on an indexed image still comes.
        if (gimp_drawable_is_indexed(drawable)) {
            return Failure(procedure, GIMP_PDB_EXECUTION_ERROR,
                           title +
                               " works on RGB and grayscale images; convert this one first "
                               "with Image > Mode > RGB (or Grayscale).");
        }
    }
    // The preview shows the first selected drawable.
    if (mode == GIMP_RUN_INTERACTIVE &&
        !RunFilterDialog(module, procedure, config, title, drawables.front())) {
        return gimp_procedure_new_return_values(procedure, GIMP_PDB_CANCEL, nullptr);
    }

    // GIMP keeps a call's arguments within their declared bounds; the check stays for a config
    // that reached the run some other way.
    FilterSettings values = ConfigValues(config);
    std::string bounds = FirstOutOfBounds(values);
    if (!bounds.empty()) {
        return Failure(procedure, GIMP_PDB_CALLING_ERROR, std::string(kProcedure) + ": " + bounds);
    }
    std::string folder;
    if (!MakeScratchFolder(g_get_tmp_dir(), values, &folder, &error)) {
        return Failure(procedure, GIMP_PDB_EXECUTION_ERROR, error);
    }
    bool done = FilterDrawables(module, image, drawables, folder, &error);
    RemoveScratchFolder(folder);
    if (!done) return Failure(procedure, GIMP_PDB_EXECUTION_ERROR, error);
    if (mode != GIMP_RUN_NONINTERACTIVE) gimp_displays_flush();
    return gimp_procedure_new_return_values(procedure, GIMP_PDB_SUCCESS, nullptr);
}

}  // namespace

FilterSettings ConfigValues(GimpProcedureConfig* config) {
    FilterSettings values = {};
    for (const SettingField& field : kSettingFields) {
        gint value = 0;
        g_object_get(config, field.key, &value, nullptr);
        values.*field.member = value;
    }
    return values;
}

// The plug-in's GObject type, as libgimp 3 wants it: a GimpPlugIn subclass naming its procedure
// and making it on request.
struct ButtonPlugIn {
    GimpPlugIn parent_instance;
};
struct ButtonPlugInClass {
    GimpPlugInClass parent_class;
};

G_DEFINE_TYPE(ButtonPlugIn, button_plug_in, GIMP_TYPE_PLUG_IN)

namespace {

GList* QueryProcedures(GimpPlugIn* /*plugIn*/) {
    std::string error;
    if (ModuleTitle(&error).empty()) {
        // Nothing is registered, so GIMP shows no entry that could only fail.
        g_printerr("%s: %s\n", kBinary, error.c_str());
        return nullptr;
    }
    return g_list_append(nullptr, g_strdup(kProcedure));
}

GimpProcedure* CreateProcedure(GimpPlugIn* plugIn, const gchar* name) {
    if (g_strcmp0(name, kProcedure) != 0) return nullptr;
    std::string error;
    std::string title = ModuleTitle(&error);
    if (title.empty()) {
        g_printerr("%s: %s\n", kBinary, error.c_str());
        return nullptr;
    }
    GimpProcedure* procedure =
        gimp_image_procedure_new(plugIn, name, GIMP_PDB_PROC_TYPE_PLUGIN, Run, nullptr, nullptr);
    gimp_procedure_set_image_types(procedure, "RGB*, GRAY*");
    gimp_procedure_set_sensitivity_mask(
        procedure, GIMP_PROCEDURE_SENSITIVE_DRAWABLE | GIMP_PROCEDURE_SENSITIVE_DRAWABLES);
    gimp_procedure_set_menu_label(procedure, (title + "...").c_str());
    gimp_procedure_add_menu_path(procedure, "<Image>/Filters/Decor");
    gimp_procedure_set_documentation(
        procedure, "Make the picture look like a raised push button",
        "Draws a bevel frame the size of the selection's bounding box (the whole layer without a "
        "selection): light bands along the top and left, dark along the bottom and right. It can "
        "be softened, and is mixed into the picture by the tone. Every selected layer is "
        "filtered.",
        nullptr);  // no help page is installed: no help ID, so the dialog shows no Help button
    gimp_procedure_set_attribution(procedure, "The Button project", "The Button project", "2025");
    // The settings' arguments in the record's order, from their table: the PDB and the dialog
    // show the same words, bounds and defaults.
    for (const SettingField& field : kSettingFields) {
        gimp_procedure_add_int_argument(procedure, field.key, DialogLabel(field).c_str(),
                                        field.help, field.range.lower, field.range.upper,
                                        SettingDefault(field), G_PARAM_READWRITE);
    }
    return procedure;
}

gboolean SetI18n(GimpPlugIn* /*plugIn*/, const gchar* /*name*/, gchar** /*domain*/,
                 gchar** /*catalog*/) {
    return FALSE;  // no translations
}

}  // namespace

static void button_plug_in_class_init(ButtonPlugInClass* klass) {
    GimpPlugInClass* plugInClass = GIMP_PLUG_IN_CLASS(klass);
    plugInClass->query_procedures = QueryProcedures;
    plugInClass->create_procedure = CreateProcedure;
    plugInClass->set_i18n = SetI18n;
}

static void button_plug_in_init(ButtonPlugIn* /*plugIn*/) {}

GIMP_MAIN(button_plug_in_get_type())
