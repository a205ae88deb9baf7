// Playing a file by a render plan: a playlist is expanded here (each song gets the plan),
// and a fade that needs the song's length gets it from a silent first pass.
#pragma once

#include "cli/render_plan.h"

#include <cstdint>
#include <functional>
#include <string>

struct PlannedRun {
    PlanSink& sink; // session.framesink is set to it for each song
    RenderPlan plan;
    std::function<uint64_t()> boxcount; // boxes shown so far (a failed song shows one)
    std::function<bool()> stopped;      // the run was asked to stop
    bool live = false; // live play: the players' SongWindow cuts the song, the device plays it
};

// Plays file (a song, or each song of a playlist) by run.plan, on the calling thread (the
// playback thread). A --start past a song's end is reported in a box naming its length.
void PlayPlanned(const std::string& file, PlannedRun& run);
