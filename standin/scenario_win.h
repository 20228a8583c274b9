#pragma once
// The scenario this process runs: read once, from the file QUILLMOOR_STANDIN_SCENARIO names.

#include "standin/scenario.h"

namespace standin {

// Reads the scenario at the first call; later calls do nothing. Unset: the default web. A scenario that
// cannot be read or parsed ends the process with exit code 99.
void loadScenario();

// The scenario read (the default one before loadScenario).
const Scenario& scenario();

// What the scenario makes this call of `object`.`method` answer, counting the method's calls from the start
// of the process: a failure HRESULT (traced as "refuse"), or S_OK when the call goes through.
long scriptedRefusal(const char* object, const char* method);

} // namespace standin
