// Starting the headless host from a script text, for the host and forms tests.
#pragma once

#include "platform/host/host.h"

#include <gtest/gtest.h>

#include <string>

inline void startheadless(const std::string& scriptText, host::Settings settings = {}) {
    settings.headless = true;
    std::vector<host::ScriptEvent> events;
    std::string error;
    ASSERT_TRUE(host::parsescript(scriptText, "test.script", events, error)) << error;
    host::startwith("test", settings, host::builtinprofile(), events);
}

inline bool keydown(int dik) {
    uint8_t keys[256];
    host::keyboardstate(keys);
    return (keys[dik] & 0x80) != 0;
}
