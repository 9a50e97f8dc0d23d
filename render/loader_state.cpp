#include "render/loader_state.h"

#include <cstdlib>
#include <cstring>

namespace {

// A read or a swap runs at full speed only into a cache line's start.
constexpr size_t kLine = 64;

}  // namespace

LoaderState loaderState;

bool ReserveKeptBuffer(KeptBuffer* buffer, size_t wanted, size_t lined, size_t kept) {
    // A 32-bit size_t holds a file of up to 4 GiB, but not its line of room as well.
    if (wanted > SIZE_MAX - kLine) return false;
    uint8_t* block = buffer->block;
    size_t allocated = buffer->allocated;
    if (wanted + kLine > allocated) {
        allocated = wanted + kLine;
        block = static_cast<uint8_t*>(std::malloc(allocated));
        if (!block) return false;
    }
    const size_t pad = (kLine - (reinterpret_cast<uintptr_t>(block) + lined) % kLine) % kLine;
    uint8_t* bytes = block + pad;
    if (kept && bytes != buffer->bytes) std::memmove(bytes, buffer->bytes, kept);
    if (block != buffer->block) std::free(buffer->block);
    *buffer = KeptBuffer{block, allocated, bytes};
    return true;
}

void TrimKeptBuffer(KeptBuffer* buffer) {
    if (buffer->allocated <= kKeptBytes) return;
    std::free(buffer->block);
    *buffer = KeptBuffer{};
}

void ResetLoaderState() {
    std::free(loaderState.file.block);
    std::free(loaderState.pixels.block);
    loaderState = LoaderState{};
}
