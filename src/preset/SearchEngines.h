#pragma once

#include <QString>

#include <vector>

namespace fp::preset {

// One host of the search-engine preset: the name looked up, the name written to the hosts
// file (a www host pins its bare domain), and the texts of the run.
struct PresetRow {
    QString pingHost;
    QString writtenHost;
    QString statusText;  // "Adding <engine>"
    QString failureText; // "Could Not Add <engine>"
    QString comment;     // "<engine> - Added By Ombrel Fleetpath XP"
    QString resultLabel; // objectName of the engine's label on frmSEDone; empty on a first row
};

// An engine as the result dialog lists it.
struct PresetEngine {
    QString resultLabel;
    QString caption;
};

// The 26 rows in the order of the run.
const std::vector<PresetRow>& presetRows();
// The 20 engines in the order of the run (and of the dialog's columns).
const std::vector<PresetEngine>& presetEngines();

} // namespace fp::preset
