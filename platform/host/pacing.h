// Paces the presents of a real window to the display's refresh: the renderer's own vertical
// sync while it is seen to hold presents back, else a steady timer at the refresh rate.
#pragma once

namespace host {

struct Pacer {
    double periodMs = 1000.0 / 60; // one refresh
    bool rendererWaits = false;    // the renderer's vsync is on and trusted
    double deadlineMs = -1;        // timer: the earliest time of the next present (-1: none yet)
    double lastPresentMs = -1;     // renderer vsync: when the previous present returned
    int quickPresents = 0;         // renderer vsync: presents in a row back sooner than a refresh
};

// Presents in a row that come back well within a refresh before the renderer's vsync is taken
// to be doing nothing (some drivers accept the request and never wait).
constexpr int quickPresentsToDistrust = 30;

// A pacer for a display refreshing at refreshHz (0 = unknown: 60 Hz), trusting the renderer's
// vsync when rendererVsync.
Pacer makepacer(int refreshHz, bool rendererVsync);

// Called when a present returned at nowMs (a steady clock in milliseconds). Returns how many
// milliseconds to wait before the program goes on: 0 while the renderer's vsync does the
// waiting; on the timer, up to the next beat, without making up for frames that were late.
// Stops trusting the renderer (rendererWaits turns false) once its presents keep coming back
// too soon; the caller then turns the renderer's vsync off.
double pacingwait(Pacer& pacer, double nowMs);

} // namespace host
