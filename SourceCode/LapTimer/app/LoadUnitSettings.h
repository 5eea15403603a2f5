#pragma once
// Start-up step of the application: the user's display units from the options into the
// process-wide unit setting. Runs on the user-interface thread, which alone writes the units.

void loadUnitSettings();
