// controls.js: the four settings controls, the numbers shown beside them, and their memory in the
// browser between visits.
//
// The controls, with their words, bounds and first values, are in index.html, filled in from the
// settings' table (tools/hostkit/setting_fields.h) and the module's settings facts
// (src/contract/settings_format.h). Values read back from storage are put into the controls as
// they are: a range input clamps what it is given into its own bounds, so a damaged or older
// stored record cannot reach the module out of bounds.

// The settings' keys, the controls' ids, in the order of the module's settings record, which is
// the order index.html lists them in.
export const settingNames = Array.from(document.querySelectorAll('input[data-setting]'),
    (input) => input.id);
const storageKey = 'button.settings';

function control(name) { return document.getElementById(name); }

function showNumber(name) {
    document.querySelector(`output[for="${name}"]`).value = control(name).value;
}

// The settings the controls show, as {width, height, tone, blur} of integers.
export function readSettings() {
    return Object.fromEntries(settingNames.map((name) => [name, Number(control(name).value)]));
}

// Puts the remembered settings into the controls; keeps the page's values when there are none.
export function restoreSettings() {
    let stored = null;
    try {
        stored = JSON.parse(localStorage.getItem(storageKey));
    } catch {
        // No storage (a private window may refuse it) or a damaged record: the page's values.
    }
    for (const name of settingNames) {
        const value = stored?.[name];
        if (Number.isInteger(value)) control(name).value = String(value);
        showNumber(name);
    }
}

function saveSettings() {
    try {
        localStorage.setItem(storageKey, JSON.stringify(readSettings()));
    } catch {
        // Storage refused or full: the settings last for this visit only.
    }
}

// Calls onChange(settings) whenever a control moves, after showing and remembering the value.
export function watchSettings(onChange) {
    for (const name of settingNames) {
        control(name).addEventListener('input', () => {
            showNumber(name);
            saveSettings();
            onChange(readSettings());
        });
    }
}
