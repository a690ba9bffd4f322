// Where the running program lives: data files and the mesh library sit beside it.
#pragma once

#include <string>

// The folder of the running executable, without a trailing slash ("." if it cannot be told).
std::string programfolder();
// programfolder() + "/" + name.
std::string programfile(const std::string& name);
