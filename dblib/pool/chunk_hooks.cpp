#include "dblib/pool/chunk_hooks.h"

#include <string>

#include "dblib/pool/chunk.h"
#include "dblib/pool/chunk_memory.h"

namespace dblib {

using namespace layout;

namespace {

// Registered hook routines; a chunk header stores index + 1 (0 = none).
constexpr std::size_t kMaxHooks = 64;
ChunkHook g_hooks[kMaxHooks] = {};
std::size_t g_hook_count = 0;

std::uint32_t hook_index(ChunkHook hook) {
  if (!hook) return 0;
  for (std::size_t i = 0; i < g_hook_count; ++i)
    if (g_hooks[i] == hook) return static_cast<std::uint32_t>(i + 1);
  if (g_hook_count == kMaxHooks) return 0;
  g_hooks[g_hook_count++] = hook;
  return static_cast<std::uint32_t>(g_hook_count);
}

std::uint8_t* slot_field(Chunk* c, HookSlot slot) {
  return chunk_bytes(c) + kHooksOff + static_cast<std::size_t>(slot) * 4;
}

}  // namespace

void set_chunk_hook(Chunk* c, HookSlot slot, ChunkHook hook) {
  le::put_u32(slot_field(c, slot), hook_index(hook));
}

ChunkHook chunk_hook(const Chunk* c, HookSlot slot) {
  std::uint32_t i = le::get_u32(chunk_bytes(c) + kHooksOff + static_cast<std::size_t>(slot) * 4);
  if (i == 0 || i > g_hook_count) return nullptr;
  return g_hooks[i - 1];
}

void call_chunk_hook(Chunk* c, HookSlot slot, std::int32_t id, std::uint8_t* data) {
  if (is_system_id(id)) return;
  if (ChunkHook h = chunk_hook(c, slot)) h(c, id, data);
}

void nested_chunk_hooks(Chunk* c) {
  set_chunk_hook(c, HookSlot::OnAllocate, init_nested_chunk);
  set_chunk_hook(c, HookSlot::OnSwapOut, nested_swap_out);
  set_chunk_hook(c, HookSlot::OnSwapIn, nested_swap_in);
  set_chunk_hook(c, HookSlot::OnFree, nested_free);
  set_chunk_hook(c, HookSlot::OnMoved, nested_moved);
  set_chunk_flags(c, static_cast<std::uint16_t>(chunk_flags(c) | kChunkNested));
}

void init_nested_chunk(Chunk* c, std::int32_t id, std::uint8_t* data) {
  std::uint8_t* h = data - kSubHeaderSize;
  // A data area smaller than a chunk's minimum block is left unformatted
  // (formatting it would run over the next sub-chunk).
  if (sc_size(h) < kMinNestedUnits || id == kSwapStubId) return;
  std::string name = chunk_name(c) + ":" + std::to_string(id);
  init_chunk(name.c_str(), data, sc_size(h) * kUnit - 2 * kUnit);
}

// A nested chunk keeps its addresses as offsets from its own start, so a
// swap-out, swap-in or move leaves nothing to convert: `first` stays 138
// wherever the chunk's bytes are.
void nested_swap_out(Chunk*, std::int32_t, std::uint8_t*) {}
void nested_swap_in(Chunk*, std::int32_t, std::uint8_t*) {}
void nested_free(Chunk*, std::int32_t, std::uint8_t*) {}
void nested_moved(Chunk*, std::int32_t, std::uint8_t*) {}

}  // namespace dblib
