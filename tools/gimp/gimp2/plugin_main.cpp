// plugin_main.cpp: the procedure plug-in-button, its registration and its three run modes.
//
// GIMP starts the plug-in once to ask what it offers (query) and again for every call (run). Both
// load the module from the plug-in's own folder: the menu entry carries the module's title.
//   interactive          the dialog, starting from the user's settings file; OK saves the file
//                        and runs with it
//   non-interactive      the four arguments, kept within the dialog's bounds, in a private folder
//                        of their own: the user's file stays as it was
//   with last values     the user's settings file as it is
// The user's file is the module's own tavrel.dat in the button/ folder of GIMP's profile.
#include <libgimp/gimp.h>

#include <cstring>
#include <iterator>
#include <string>
#include <vector>

#include "gimp_plugin.h"
#include "hostkit/settings_store.h"

namespace {

constexpr char kProcedure[] = "plug-in-button";
// The run mode, the image and the drawable, then the settings.
constexpr int kArgumentCount = 3 + int(std::size(kSettingFields));

void Query() {
    FilterModule module;
    std::string error;
    if (!LoadFilterModule(DefaultModulePath(), &module, &error)) {
        // Nothing is registered, so GIMP shows no entry that could only fail.
        g_printerr("button-gimp: %s\n", error.c_str());
        return;
    }
    std::string label = FilterTitle(module) + "...";
    UnloadFilterModule(&module);

    std::vector<GimpParamDef> arguments = {
        {GIMP_PDB_INT32, const_cast<gchar*>("run-mode"),
         const_cast<gchar*>("The run mode { RUN-INTERACTIVE (0), RUN-NONINTERACTIVE (1), "
                            "RUN-WITH-LAST-VALS (2) }")},
        {GIMP_PDB_IMAGE, const_cast<gchar*>("image"), const_cast<gchar*>("Input image")},
        {GIMP_PDB_DRAWABLE, const_cast<gchar*>("drawable"), const_cast<gchar*>("Input drawable")},
    };
    // The settings from their table; GIMP 2.10's PDB holds no bounds or defaults, so the help
    // says them. The texts are sent to GIMP within the call that installs the procedure.
    std::vector<std::string> blurbs;
    for (const SettingField& field : kSettingFields)
        blurbs.push_back(SettingSummary(field));
    for (size_t i = 0; i < blurbs.size(); ++i) {
        arguments.push_back({GIMP_PDB_INT32, const_cast<gchar*>(kSettingFields[i].key),
                             const_cast<gchar*>(blurbs[i].c_str())});
    }
    gimp_install_procedure(
        kProcedure, "Make the picture look like a raised push button",
        "Draws a bevel frame the size of the selection's bounding box (the whole layer without a "
        "selection): light bands along the top and left, dark along the bottom and right. It can "
        "be softened, and is mixed into the picture by the tone. The values persist in the "
        "filter's own settings file in the button folder of GIMP's profile; a non-interactive "
        "call leaves that file alone.",
        "The Button project", "The Button project", "2025", label.c_str(), "RGB*, GRAY*",
        GIMP_PLUGIN, kArgumentCount, 0, arguments.data(), nullptr);
    gimp_plugin_menu_register(kProcedure, "<Image>/Filters/Decor");
}

struct Reply {
    GimpParam values[2];
    gint count;
};

void Fail(Reply* reply, GimpPDBStatusType status, const std::string& message) {
    static std::string kept;  // GIMP reads the reply after run() returns
    kept = message;
    reply->values[0].data.d_status = status;
    reply->values[1].type = GIMP_PDB_STRING;
    reply->values[1].data.d_string = const_cast<gchar*>(kept.c_str());
    reply->count = 2;
}

std::string UserSettingsFolder() {
    return std::string(gimp_directory()) + "/button/";
}

// GIMP passes on whatever number a caller gives as the run mode; anything but these three would
// otherwise run as "with last values".
bool KnownRunMode(gint32 mode) {
    return mode == GIMP_RUN_INTERACTIVE || mode == GIMP_RUN_NONINTERACTIVE ||
           mode == GIMP_RUN_WITH_LAST_VALS;
}

// A non-interactive run: the values from the arguments, in a scratch folder of their own, so that
// the user's saved settings stay as they were.
void RunWithArguments(const FilterModule& module, const GimpParam* params, gint count,
                      gint32 drawable, Reply* reply) {
    if (count != kArgumentCount) {
        Fail(reply, GIMP_PDB_CALLING_ERROR,
             std::string(kProcedure) + " takes " + std::to_string(kArgumentCount) +
                 " arguments, not " + std::to_string(count));
        return;
    }
    FilterSettings values = {};
    for (int i = 0; i < 4; ++i)
        SetSettingValue(&values, i, params[3 + i].data.d_int32);
    std::string bounds = FirstOutOfBounds(values);
    if (!bounds.empty()) {
        Fail(reply, GIMP_PDB_CALLING_ERROR, std::string(kProcedure) + ": " + bounds);
        return;
    }
    std::string folder, error;
    if (!MakeScratchFolder(g_get_tmp_dir(), values, &folder, &error)) {
        Fail(reply, GIMP_PDB_EXECUTION_ERROR, error);
        return;
    }
    bool done = FilterDrawable(module, drawable, folder, &error);
    RemoveScratchFolder(folder);
    if (!done) Fail(reply, GIMP_PDB_EXECUTION_ERROR, error);
}

// An interactive run or one with the last values: the user's saved settings, through the dialog
// first when interactive (saved on OK).
void RunWithSaved(const FilterModule& module, GimpRunMode mode, gint32 drawable, Reply* reply) {
    std::string user = UserSettingsFolder();
    std::string error = SettingsFolderProblem(user);
    if (!error.empty()) {
        Fail(reply, GIMP_PDB_EXECUTION_ERROR, error);
        return;
    }
    // The module would take a settings file it cannot read as no file; the user is told instead.
    SettingsFileRead saved = InspectSettingsFile(user);
    if (saved.state == SettingsFileState::kUnreadable) {
        Fail(reply, GIMP_PDB_EXECUTION_ERROR, saved.error);
        return;
    }
    if (mode == GIMP_RUN_INTERACTIVE) {
        FilterSettings values = saved.values;
        if (!RunFilterDialog(module, FilterTitle(module), drawable, &values)) {
            reply->values[0].data.d_status = GIMP_PDB_CANCEL;
            return;
        }
        if (!WriteSettingsFile(user, values, &error)) {
            Fail(reply, GIMP_PDB_EXECUTION_ERROR, error);
            return;
        }
    }
    if (!FilterDrawable(module, drawable, user, &error)) {
        Fail(reply, GIMP_PDB_EXECUTION_ERROR, error);
        return;
    }
    gimp_displays_flush();
}

// The run itself, once the module is loaded; the reply says how it went.
void RunWithModule(const FilterModule& module, const GimpParam* params, gint count, Reply* reply) {
    auto mode = static_cast<GimpRunMode>(params[0].data.d_int32);
    gint32 drawable = params[2].data.d_drawable;
    if (gimp_drawable_is_indexed(drawable)) {
        Fail(reply, GIMP_PDB_EXECUTION_ERROR,
             FilterTitle(module) +
                 " works on RGB and grayscale images; convert this one first "
                 "with Image > Mode > RGB (or Grayscale).");
        return;
    }
    if (mode == GIMP_RUN_NONINTERACTIVE) {
        RunWithArguments(module, params, count, drawable, reply);
    } else {
        RunWithSaved(module, mode, drawable, reply);
    }
}

void Run(const gchar* /*name*/, gint count, const GimpParam* params, gint* replyCount,
         GimpParam** replyValues) {
    static Reply reply;
    reply.values[0].type = GIMP_PDB_STATUS;
    reply.values[0].data.d_status = GIMP_PDB_SUCCESS;
    reply.count = 1;
    *replyValues = reply.values;

    gegl_init(nullptr, nullptr);
    FilterModule module;
    std::string error;
    if (count < 3) {
        Fail(&reply, GIMP_PDB_CALLING_ERROR,
             std::string(kProcedure) + " needs a run mode, an image and a drawable");
    } else if (!KnownRunMode(params[0].data.d_int32)) {
        Fail(&reply, GIMP_PDB_CALLING_ERROR,
             std::string(kProcedure) +
                 ": the run mode must be 0 (interactive), 1 (non-interactive) or 2 (with last "
                 "values), not " +
                 std::to_string(params[0].data.d_int32));
    } else if (!LoadFilterModule(DefaultModulePath(), &module, &error)) {
        Fail(&reply, GIMP_PDB_EXECUTION_ERROR, error);
    } else {
        RunWithModule(module, params, count, &reply);
        UnloadFilterModule(&module);
    }
    *replyCount = reply.count;
}

}  // namespace

const GimpPlugInInfo PLUG_IN_INFO = {nullptr, nullptr, Query, Run};

MAIN()
