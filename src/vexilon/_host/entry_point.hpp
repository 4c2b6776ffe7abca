// Native routines that one extension module publishes and others bind when they load.
#pragma once

namespace vexilon::host {

/// Declared once, in a header that the publisher and its importers share.
template <class Function>
struct EntryPoint {
    const char* module;
    const char* key;
    /// Compared at load, to catch modules that come from different builds.
    const char* signature;
};

}  // namespace vexilon::host
