/*
 * Keeps one observer for the whole process, created empty on first use, replaced whole and read by
 * reference.
 */
#include "platform/direct3d/observer.h"

#include <utility>

namespace d3d {

namespace {

DeviceObserver& current() {
    static DeviceObserver observer;
    return observer;
}

} // namespace

void setdeviceobserver(DeviceObserver observer) {
    current() = std::move(observer);
}

const DeviceObserver& deviceobserver() {
    return current();
}

} // namespace d3d
