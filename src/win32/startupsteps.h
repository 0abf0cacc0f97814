// Marks along the program's start (the window, the editor's face, the settings, the first
// paint) for the start-up benchmark's profile. The program leaves StartupStepHook null, so a
// mark costs one test; the profiling build of the program (bench/win32/startupprofile.cpp)
// sets it and times each step.
#pragma once

inline void (*StartupStepHook)(const char* step) = nullptr;

inline void startupStep(const char* step) {
    if (StartupStepHook)
        StartupStepHook(step);
}
