#pragma once

namespace kiv::app {

// Code the process loads later by name comes from the system alone. On Windows a library loaded
// by name (the Windows Runtime, DPAPI's helpers, anything Qt or Windows itself loads on demand)
// is looked for in the system folder only (SetDefaultDllDirectories with
// LOAD_LIBRARY_SEARCH_SYSTEM32): a DLL lying beside a portable copy in a downloads folder, or in
// the current folder, is never loaded. Nothing to do on POSIX systems, whose loader searches no
// such folder. Called first thing at start, before any window. Returns false when the system
// refused (the program runs on).
bool restrict_library_loading();

}  // namespace kiv::app
