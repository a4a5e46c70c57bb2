// The few services of the operating system that the library needs: loading
// the port-I/O driver library, finding its entries, freeing it, and waiting.
#ifndef QDX5100_PLATFORM_H
#define QDX5100_PLATFORM_H

namespace qdx::platform {

using Module = void *;
using Entry = void (*)();

// File name of the port-I/O driver library, loaded without a directory.
extern const char *const DRIVER_FILE_NAME;

// Loads a module by bare file name through the system loader's standard
// search, never the current directory. Null when it cannot be loaded.
Module Load_Module(const char *file_name);

// The named entry of a loaded module, null when it has none.
Entry Find_Entry(Module module, const char *name);

// Drops one reference to a module returned by Load_Module.
void Free_Module(Module module);

// Blocks the calling thread for at least `milliseconds`.
void Sleep_Ms(unsigned milliseconds);

} // namespace qdx::platform

#endif
