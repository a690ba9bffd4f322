#include "platform/host/pacing.h"

#include <algorithm>

namespace host {
namespace {

// A present back within this part of a refresh after the previous one was not held back.
constexpr double quickFraction = 0.75;

double timerwait(Pacer& p, double nowMs) {
    // A frame later than a whole beat starts a new beat instead of rushing to catch up.
    if (p.deadlineMs < 0 || nowMs > p.deadlineMs + p.periodMs) p.deadlineMs = nowMs;
    const double wait = std::max(0.0, p.deadlineMs - nowMs);
    p.deadlineMs += p.periodMs;
    return wait;
}

} // namespace

Pacer makepacer(int refreshHz, bool rendererVsync) {
    Pacer p;
    p.periodMs = 1000.0 / (refreshHz > 0 ? refreshHz : 60);
    p.rendererWaits = rendererVsync;
    return p;
}

double pacingwait(Pacer& p, double nowMs) {
    if (!p.rendererWaits) return timerwait(p, nowMs);
    const bool quick = p.lastPresentMs >= 0 && nowMs - p.lastPresentMs < quickFraction * p.periodMs;
    p.quickPresents = quick ? p.quickPresents + 1 : 0;
    p.lastPresentMs = nowMs;
    if (p.quickPresents < quickPresentsToDistrust) return 0;
    p.rendererWaits = false;
    return timerwait(p, nowMs);
}

} // namespace host
