// Names and texts of the HRESULT values the layer returns, for the error report.
#pragma once

#include "platform/win32/types.h"

#include <stdexcept>
#include <string>

// "DDERR_INVALIDPARAMS", or "" when the value is not one of ours.
const char* hresultname(HRESULT hr);
// A short human text for the value ("The parameters are not valid."), never null.
const char* hresulttext(HRESULT hr);

// The run-time error that a failing call raises in a frame loop or event handler.
// It carries the HRESULT; the forms runtime turns it into the error report.
class RuntimeError : public std::runtime_error {
  public:
    explicit RuntimeError(HRESULT hr, const std::string& where = "", std::string detail = "");
    HRESULT code() const { return code_; }
    // What exactly failed, for a line of its own before the report (whose text the code fixes);
    // empty for most errors.
    const std::string& detail() const { return detail_; }

  private:
    HRESULT code_;
    std::string detail_;
};

// Raises RuntimeError when hr is a failure; returns hr otherwise.
HRESULT check(HRESULT hr, const char* where = "");
