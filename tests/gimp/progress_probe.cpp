// progress_probe.cpp: a GIMP 2.10 plug-in for the GIMP suite that calls plug-in-button as a caller
// that stays does (the Script-Fu console): with a progress of its own, which GIMP lends to the
// procedures it calls. Its procedure test-button-progress (run mode, image, drawable) runs
// plug-in-button non-interactively and returns how often that progress was started and ended.
// GIMP without its interface (gimp-console) ignores progress, so the suite runs this one in the
// full GIMP on the virtual display.
#include <libgimp/gimp.h>

namespace {

struct Counts {
    int starts = 0;
    int ends = 0;
};

void Start(const gchar* /*message*/, gboolean /*cancelable*/, gpointer data) {
    ++static_cast<Counts*>(data)->starts;
}
void End(gpointer data) {
    ++static_cast<Counts*>(data)->ends;
}
void Text(const gchar* /*message*/, gpointer /*data*/) {}
void Value(gdouble /*fraction*/, gpointer /*data*/) {}
void Pulse(gpointer /*data*/) {}
guint32 Window(gpointer /*data*/) {
    return 0;
}

void Query() {
    static const GimpParamDef arguments[] = {
        {GIMP_PDB_INT32, const_cast<gchar*>("run-mode"), const_cast<gchar*>("The run mode")},
        {GIMP_PDB_IMAGE, const_cast<gchar*>("image"), const_cast<gchar*>("Input image")},
        {GIMP_PDB_DRAWABLE, const_cast<gchar*>("drawable"), const_cast<gchar*>("Input drawable")},
    };
    static const GimpParamDef results[] = {
        {GIMP_PDB_INT32, const_cast<gchar*>("starts"), const_cast<gchar*>("Progress starts")},
        {GIMP_PDB_INT32, const_cast<gchar*>("ends"), const_cast<gchar*>("Progress ends")},
    };
    gimp_install_procedure("test-button-progress", "Counts plug-in-button's progress",
                           "For the GIMP suite.", "The Button project", "The Button project",
                           "2026", nullptr, "RGB*, GRAY*", GIMP_PLUGIN, 3, 2, arguments, results);
}

void Run(const gchar* /*name*/, gint count, const GimpParam* params, gint* replyCount,
         GimpParam** replyValues) {
    static GimpParam reply[3];
    reply[0].type = GIMP_PDB_STATUS;
    reply[0].data.d_status = GIMP_PDB_CALLING_ERROR;
    *replyValues = reply;
    *replyCount = 1;
    if (count != 3) return;

    static Counts counts;
    GimpProgressVtable vtable = {};
    vtable.start = Start;
    vtable.end = End;
    vtable.set_text = Text;
    vtable.set_value = Value;
    vtable.pulse = Pulse;
    vtable.get_window = Window;
    // Left installed: GIMP drops it when the plug-in exits, and uninstalling it while GIMP still
    // finishes the callee's progress sometimes cost this procedure its return values.
    gimp_progress_install_vtable(&vtable, &counts);
    gint called = 0;
    GimpParam* result = gimp_run_procedure(
        "plug-in-button", &called, GIMP_PDB_INT32, GIMP_RUN_NONINTERACTIVE, GIMP_PDB_IMAGE,
        params[1].data.d_image, GIMP_PDB_DRAWABLE, params[2].data.d_drawable, GIMP_PDB_INT32, 12,
        GIMP_PDB_INT32, 12, GIMP_PDB_INT32, 50, GIMP_PDB_INT32, 1, GIMP_PDB_END);
    bool filtered = called > 0 && result[0].data.d_status == GIMP_PDB_SUCCESS;
    gimp_destroy_params(result, called);

    reply[0].data.d_status = filtered ? GIMP_PDB_SUCCESS : GIMP_PDB_EXECUTION_ERROR;
    reply[1].type = GIMP_PDB_INT32;
    reply[1].data.d_int32 = counts.starts;
    reply[2].type = GIMP_PDB_INT32;
    reply[2].data.d_int32 = counts.ends;
    *replyCount = 3;
}

}  // namespace

const GimpPlugInInfo PLUG_IN_INFO = {nullptr, nullptr, Query, Run};

MAIN()
