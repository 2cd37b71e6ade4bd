#pragma once

// Varnelle's version, the one place it is written: the about box, the window title,
// `varnelle-cli --version`, the files Varnelle writes and the name of the Windows download
// (CMake reads VARNELLE_VERSION from here) all take it from these lines.
#define VARNELLE_VERSION "0.99"
#define VARNELLE_VERSION_TEXT VARNELLE_VERSION " Beta 0216"
