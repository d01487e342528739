// The index of a large container's children by name, private to the core property library.
//
// An open-addressing table (linear probing, at most three quarters full) of iterators to the
// children, with one control byte a slot: 0 for an empty slot, else 0x80 and the top seven bits
// of the name's hash. Only the first child of each name is entered, so a look-up gives the first
// child of a name. List iterators stay valid while other children come and go and when the list
// is swapped, so the index moves with the children it describes.
//
// The table lives in one heap block: this header, then the control bytes (so that a look-up's
// first probes read the header's cache line), then the slots.
#ifndef TARVEK_CORE_SOURCE_CHILDINDEX_H_
#define TARVEK_CORE_SOURCE_CHILDINDEX_H_

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <new>
#include <string>
#include <type_traits>

#include <Tarvek/Core/Interfaces/Property.h>

namespace Tarvek {
namespace Core {
namespace Detail {

// The bits in which the words of `a` and `b` of type Word at byte `at` differ.
template <class Word>
Word Differ(const char* a, const char* b, std::size_t at) noexcept {
  Word x;
  Word y;
  std::memcpy(&x, a + at, sizeof x);
  std::memcpy(&y, b + at, sizeof y);
  return x ^ y;
}

// Whether a name of `size` bytes is short: 4 to 24 bytes, the usual lengths.
constexpr bool IsShortName(std::size_t size) noexcept { return size - 4 <= 20; }

// Whether `a`, a short name, and `b` are the same name: two or three overlapping words that cover
// both, and no branch on their contents.
inline bool SameShortName(const std::string& a, const std::string& b) noexcept {
  const std::size_t size = a.size();
  if (size != b.size()) return false;
  const char* const x = a.data();
  const char* const y = b.data();
  if (size >= 8) {
    using W = std::uint64_t;
    W differ = Differ<W>(x, y, 0) | Differ<W>(x, y, size - 8);
    if (size > 16) differ |= Differ<W>(x, y, 8);
    return differ == 0;
  }
  return (Differ<std::uint32_t>(x, y, 0) | Differ<std::uint32_t>(x, y, size - 4)) == 0;
}

// The control byte of an index slot that holds a name whose hash is `hash`: the hash's top seven
// bits, marked as used. Free slots hold 0.
constexpr unsigned char SlotTag(std::uint32_t hash) noexcept {
  return static_cast<unsigned char>(0x80u | (hash >> 25));
}

// A byte that no control byte equals: the tag of a key whose name is not short, so that the inline
// probes, which compare short names only, never take a slot for its match.
constexpr unsigned char kNoSlotTag = 1;

// Text equality without a library call: a look-up that makes no call saves no registers. Short
// names as SameShortName compares them, longer ones eight bytes at a time, shorter ones bytewise.
inline bool SameName(const std::string& a, const std::string& b) noexcept {
  const std::size_t size = a.size();
  if (size != b.size()) return false;
  if (IsShortName(size)) return SameShortName(a, b);
  const char* const x = a.data();
  const char* const y = b.data();
  if (size < 4) {
    for (std::size_t at = 0; at < size; ++at) {
      if (x[at] != y[at]) return false;
    }
    return true;
  }
  for (std::size_t at = 0; at + 8 < size; at += 8) {
    if (Differ<std::uint64_t>(x, y, at) != 0) return false;
  }
  return Differ<std::uint64_t>(x, y, size - 8) == 0;
}

}  // namespace Detail

class alignas(8) Property::ChildIndex {
 public:
  static_assert(std::is_trivially_copyable_v<iterator> &&
                    std::is_trivially_destructible_v<iterator>,
                "index slots are raw copies of list iterators");
  static_assert(alignof(iterator) <= 8 && 8 <= __STDCPP_DEFAULT_NEW_ALIGNMENT__,
                "index blocks come from operator new, 8-aligned: a node keeps its type in the "
                "low bits of its parent's index address");

  // An empty index with room for `names` distinct names, or null when the block cannot be had.
  static ChildIndex* Create(std::size_t names) noexcept {
    std::size_t slots = 32;
    while ((names + 1) * 4 > slots * 3) slots *= 2;
    void* const block =
        ::operator new(sizeof(ChildIndex) + slots * (sizeof(iterator) + 1), std::nothrow);
    if (block == nullptr) return nullptr;
    auto* const index = new (block) ChildIndex(static_cast<std::uint32_t>(slots - 1));
    std::memset(index->Control(), 0, slots);
    return index;
  }

  static void Destroy(ChildIndex* index) noexcept { ::operator delete(index); }

  // The first entered child named `name` (whose hash is `hash`), or `end`.
  template <class Iterator>
  Iterator Find(const std::string& name, std::uint32_t hash, Iterator end) const noexcept {
    const unsigned char tag = Detail::SlotTag(hash);
    const unsigned char* const control = Control();
    for (std::uint32_t i = hash & mask_;; i = (i + 1) & mask_) {
      if (control[i] == 0) return end;
      if (control[i] == tag && Detail::SameName(Slots()[i]->name_, name)) return Slots()[i];
    }
  }

  // How many slots a look-up by key probes inline before it hands over to the general look-up:
  // nearly every name is that close to its first slot.
  static constexpr std::uint32_t kInlineProbes = 4;

  // The inline probes of a look-up by `key` in the index of `at`: the child when one of the name's
  // first kInlineProbes slots holds it, else null, with `free` set when a free slot showed that the
  // name was never entered. Most look-ups end here, so it is kept short: the mask comes from `at`,
  // so the slots' addresses do not wait for a load from the index; the key brings its tag, which
  // matches only when its name is short; and one name comparison, of two or three words, serves
  // every slot.
  static const Property* ProbeInline(const Indexing& at, const PropertyKey& key,
                                     bool& free) noexcept {
    const unsigned char* const control = at.index->Control();
    std::uint32_t i = key.hash_ & at.mask;
    if (control[i] != key.tag_) {
      if (control[i] == 0) {
        free = true;
        return nullptr;
      }
      // A name that is not short matches no tag, so the first slot may hold it: only the general
      // look-up can tell.
      if (key.tag_ == Detail::kNoSlotTag) return nullptr;
      for (std::uint32_t probe = 1;; ++probe) {
        if (probe == kInlineProbes) return nullptr;
        i = (i + 1) & at.mask;
        if (control[i] == key.tag_) break;
        if (control[i] == 0) {
          free = true;
          return nullptr;
        }
      }
    }
    const Property& child = *SlotsAfter(control, at.mask)[i];
    return Detail::SameShortName(key.name_, child.name_) ? &child : nullptr;
  }

  // Whether one more name fits without the table passing three quarters full.
  bool HasRoom() const noexcept {
    return (std::uint64_t{names_} + 1) * 4 <= (std::uint64_t{mask_} + 1) * 3;
  }

  // Enters `child`, whose name's hash is `hash`, unless an earlier child has its name. The table
  // has room.
  void Enter(iterator child, std::uint32_t hash) noexcept {
    const unsigned char tag = Detail::SlotTag(hash);
    unsigned char* const control = Control();
    for (std::uint32_t i = hash & mask_;; i = (i + 1) & mask_) {
      if (control[i] == 0) {
        control[i] = tag;
        new (Slots() + i) iterator(child);
        ++names_;
        return;
      }
      if (control[i] == tag && Detail::SameName(Slots()[i]->name_, child->name_)) return;
    }
  }

  // The slot count - 1.
  std::uint32_t Mask() const noexcept { return mask_; }

  // A child was renamed in place: the entries may name it wrongly until the index is rebuilt.
  // They are all dropped, so that every probe misses at once and the caller, seeing Stale(),
  // walks the children instead.
  void MarkStale() noexcept {
    stale_ = true;
    std::memset(Control(), 0, std::size_t{mask_} + 1);
  }
  bool Stale() const noexcept { return stale_; }

 private:
  explicit ChildIndex(std::uint32_t mask) noexcept : mask_(mask) {}

  // The slot count is a power of two, at least 32: the slots after the control bytes are aligned.
  unsigned char* Control() const noexcept {
    return reinterpret_cast<unsigned char*>(const_cast<ChildIndex*>(this) + 1);
  }
  iterator* Slots() const noexcept { return SlotsAfter(Control(), mask_); }
  static iterator* SlotsAfter(const unsigned char* control, std::uint32_t mask) noexcept {
    return reinterpret_cast<iterator*>(const_cast<unsigned char*>(control) + mask + 1);
  }

  std::uint32_t mask_;  // slot count - 1
  std::uint32_t names_ = 0;
  bool stale_ = false;
};

}  // namespace Core
}  // namespace Tarvek

#endif  // TARVEK_CORE_SOURCE_CHILDINDEX_H_
