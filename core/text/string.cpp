/*
 * Keeps a UTF-8 text in a reference-counted block, header and bytes in one allocation, which
 * strings share until one of them is edited. Byte length, character count and shape are worked out
 * when first needed and stored in the block, where -1 or an unknown shape means not yet known.
 * Indexes count characters, so CharToByteOffset turns them into byte offsets and remembers its
 * last answer for the next walk. An edit first makes the block private, then grows it, moves the
 * bytes, and finally sets length, count, shape and cached position to match. The searches, number
 * conversions and comparisons read the same zero-terminated buffer, and the free functions at the
 * end handle single code points and plain C strings.
 */
#include "core/text/string.h"

#include <algorithm>
#include <cerrno>
#include <cfloat>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <new>
#include <ostream>
#include <vector>

#include "core/text/collate.h"
#include "core/thread/thread_number.h"

namespace KS50 {

namespace {

// What counting found out about a block's bytes. Only "ascii" and "well formed" texts may be
// walked backwards byte by byte: in a malformed text a backward walk can land somewhere the
// forward count never stops, and the cached position would then name a wrong character.
enum TTextShape : std::int32_t {
    // IsClosed is false for an unknown shape, so a text nobody has counted takes the cautious
    // paths until EnsureShape settles it.
    kShapeUnknown = 0,
    kShapeAscii = 1,       // every byte below 0x80
    kShapeWellFormed = 2,  // multi-byte characters, each lead followed by its continuations
    kShapeMalformed = 3,   // anything else: stray continuation bytes, cut sequences
};

// In bytes, terminator included: a block of this size holds 15 bytes of text before it has to
// grow.
constexpr std::uint32_t kMinimumCapacity = 16;

// Counts and the cached position of a shared block are filled in by whichever reader needs
// them first; all readers compute the same values, so relaxed atomics are all that is needed.
inline std::int32_t Load(const std::int32_t& field) {
    return __atomic_load_n(&field, __ATOMIC_RELAXED);
}
inline void Store(std::int32_t& field, std::int32_t value) {
    __atomic_store_n(&field, value, __ATOMIC_RELAXED);
}
// Index and offset travel in one 64-bit value, so a reader cannot pick up the index of one walk
// with the offset of another.
inline std::uint64_t LoadPair(const TStringData* d) {
    return __atomic_load_n(&d->cachedPair, __ATOMIC_RELAXED);
}
inline void StorePair(TStringData* d, std::uint32_t index, std::uint32_t offset) {
    // Index in the upper half, byte offset in the lower: character 3 at byte 5 is stored as
    // 0x0000000300000005.
    __atomic_store_n(&d->cachedPair, (static_cast<std::uint64_t>(index) << 32) | offset,
                     __ATOMIC_RELAXED);
}

// Judges by the first byte alone. A stray continuation byte (0x80 to 0xBF) counts as one
// character, and bytes from 0xF8 up are taken as four-byte leads; CountCharacters marks a text
// holding either as malformed.
inline int LeadLength(unsigned char lead) {
    return lead < 0xC0 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
}

// Bytes of the character starting at p: its lead byte's length, cut short at a zero byte or at
// the end so that no walk ever runs past the text.
inline int StepLength(const unsigned char* p, const unsigned char* end) {
    const int wanted = LeadLength(*p);
    int k = 1;
    // Only a zero byte or the end stops the step; the bytes are not checked to be continuations.
    // E2 82 at the end of a text gives 2 instead of 3, while C3 41 is still one character of two
    // bytes. Counting and walking both step this way, so they agree even on malformed texts.
    while (k < wanted && p + k < end && p[k] != 0) {
        ++k;
    }
    return k;
}

// The same step for a C string whose end is not known: the terminating zero is what keeps it
// inside the text, so the caller tests for it before stepping on.
inline int StepLengthZ(const unsigned char* p) {
    const int wanted = LeadLength(*p);
    int k = 1;
    while (k < wanted && p[k] != 0) {
        ++k;
    }
    return k;
}

inline bool IsContinuation(unsigned char b) {
    return (b & 0xC0) == 0x80;
}

// Bytes from 0x80 up pass through unchanged, so folding a text byte by byte cannot damage a
// multi-byte character or change a length.
inline unsigned char LowerAscii(unsigned char b) {
    return (b >= 'A' && b <= 'Z') ? static_cast<unsigned char>(b + ('a' - 'A')) : b;
}

// Closed means that no character is cut or stray. Such texts can be joined by adding their counts,
// and a whole character matched bytewise in one begins on a character boundary.
inline bool IsClosed(std::int32_t shape) {
    return shape == kShapeAscii || shape == kShapeWellFormed;
}

// Returns an empty text with one reference, owned by the caller. The memory comes from malloc
// because GrowTo resizes it with realloc and Release gives it back with free. At least one byte is
// reserved so that the terminator has a place.
TStringData* NewBlock(std::uint32_t capacity) {
    capacity = std::max(capacity, 1u);
    void* memory = std::malloc(sizeof(TStringData) + capacity);
    if (memory == nullptr) {
        throw std::bad_alloc();
    }
    auto* d = static_cast<TStringData*>(memory);
    // The bytes start right behind the header, so this pointer has to be set again whenever the
    // block moves.
    d->buffer = reinterpret_cast<char*>(d + 1);
    d->refCount = 1;
    d->charCount = -1;
    d->byteLength = -1;
    d->capacity = capacity;
    d->cachedPair = 0;
    d->threadNumber = GetThreadNumber();
    d->shape = kShapeUnknown;
    d->buffer[0] = 0;
    return d;
}

// The capacity is a lower bound: with 0 the block fits exactly, so "abc" gets 4 bytes. The byte
// length is recorded at once, which lets the text hold zero bytes; the character count stays open.
// With length 0 the bytes pointer is not read and may be null.
TStringData* BlockFromBytes(const char* bytes, std::uint32_t length, std::uint32_t capacity) {
    TStringData* d = NewBlock(std::max(capacity, length + 1));
    if (length > 0) {
        std::memcpy(d->buffer, bytes, length);
    }
    d->buffer[length] = 0;
    d->byteLength = static_cast<std::int32_t>(length);
    return d;
}

void Retain(TStringData* d) {
    if (d != nullptr) {
        // Relaxed order is enough to add a reference, since the caller already reaches the block
        // through an existing one.
        __atomic_fetch_add(&d->refCount, 1, __ATOMIC_RELAXED);
    }
}

// The decrement both releases and acquires, so the thread that drops the last reference sees what
// the others wrote before it frees the memory. A null block is accepted, as a string without text
// has none.
void Release(TStringData* d) {
    if (d != nullptr && __atomic_sub_fetch(&d->refCount, 1, __ATOMIC_ACQ_REL) == 0) {
        std::free(d);
    }
}

bool IsShared(const TStringData* d) {
    // The acquire pairs with the decrement in Release: once the count reads 1, whatever former
    // holders did with the block is finished and the remaining owner may write to it.
    return __atomic_load_n(&d->refCount, __ATOMIC_ACQUIRE) > 1;
}

std::int32_t EnsureByteLength(TStringData* d) {
    std::int32_t length = Load(d->byteLength);
    if (length < 0) {
        // strlen stops at the first zero byte, so it serves only blocks with no recorded length; a
        // text with zero bytes inside depends on its length having been stored when it was built.
        length = static_cast<std::int32_t>(std::strlen(d->buffer));
        Store(d->byteLength, length);
    }
    return length;
}

// One pass over the bytes gives both the character count and the shape.
void CountCharacters(TStringData* d) {
    const std::int32_t length = EnsureByteLength(d);
    const auto* p = reinterpret_cast<const unsigned char*>(d->buffer);
    const auto* end = p + length;
    std::int32_t count = 0;
    bool ascii = true;
    bool wellFormed = true;
    while (p < end) {
        const unsigned char lead = *p;
        if (lead < 0x80) {
            ++p;
            ++count;
            continue;
        }
        ascii = false;
        const int step = StepLength(p, end);
        // Three ways to be malformed: a continuation byte where a lead belongs, a lead above the
        // four-byte range, or a sequence cut by a zero byte or the end. A full-length step still
        // needs its bytes checked below, as C3 41 has the right length but no continuation.
        if (lead < 0xC0 || lead >= 0xF8 || step != LeadLength(lead)) {
            wellFormed = false;
        } else {
            for (int k = 1; k < step; ++k) {
                if (!IsContinuation(p[k])) {
                    wellFormed = false;
                }
            }
        }
        // Malformed bytes are stepped over just as the forward walks do it, so the count equals
        // the number of positions those walks stop at.
        p += step;
        ++count;
    }
    Store(d->charCount, count);
    Store(d->shape, ascii ? kShapeAscii : wellFormed ? kShapeWellFormed : kShapeMalformed);
}

std::int32_t EnsureCharCount(TStringData* d) {
    std::int32_t count = Load(d->charCount);
    if (count < 0) {
        CountCharacters(d);
        count = Load(d->charCount);
    }
    return count;
}

std::int32_t EnsureShape(TStringData* d) {
    // CountCharacters leaves one of the three known shapes, so a block is scanned again only if
    // its shape is reset.
    std::int32_t shape = Load(d->shape);
    if (shape == kShapeUnknown) {
        CountCharacters(d);
        shape = Load(d->shape);
    }
    return shape;
}

// Count and shape of a text made by joining two texts. A malformed left part may end in a cut
// sequence that swallows the right part's first bytes, so only closed texts add up.
void SetJoinedCounts(TStringData* d, std::int32_t leftCount, std::int32_t leftShape,
                     std::int32_t rightCount, std::int32_t rightShape) {
    // "a" (one character, ASCII) joined with a two-byte character (one, well formed) gives count 2
    // and well formed. If either side is unknown or malformed, the result is marked uncounted and
    // the next reader that needs it counts afresh.
    if (leftCount >= 0 && rightCount >= 0 && IsClosed(leftShape) && IsClosed(rightShape)) {
        d->charCount = leftCount + rightCount;
        d->shape = (leftShape == kShapeAscii && rightShape == kShapeAscii) ? kShapeAscii
                                                                           : kShapeWellFormed;
    } else {
        d->charCount = -1;
        d->shape = kShapeUnknown;
    }
}

// The shape of a text that lost or gained only whole characters of a closed text.
void KeepShapeAfterEdit(TStringData* d, std::int32_t shapeBefore, std::int32_t count) {
    // In a malformed text an edit can bring loose bytes next to each other that then read as
    // different characters, so neither the old shape nor a calculated count can be kept there.
    if (IsClosed(shapeBefore)) {
        d->shape = shapeBefore;
        d->charCount = count;
    } else {
        d->shape = kShapeUnknown;
        d->charCount = -1;
    }
}

// The copy belongs to the calling thread, has one reference and starts with no cached position.
// The reference to the source is left alone; the caller releases it.
TStringData* PrivateCopy(TStringData* d) {
    const std::int32_t length = EnsureByteLength(d);
    TStringData* copy =
        BlockFromBytes(d->buffer, static_cast<std::uint32_t>(length), kMinimumCapacity);
    copy->charCount = Load(d->charCount);
    copy->shape = Load(d->shape);
    // Count and shape are read one after the other while another thread may be filling them in,
    // which can pair a known shape with a missing count. CharToByteOffset relies on the count once
    // the shape is known, so such a shape is dropped.
    if (copy->charCount < 0) {
        copy->shape = kShapeUnknown;
    }
    return copy;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Construction and assignment

TString::TString(const char* text) {
    // A null pointer gives a real, empty block whose counts are already settled, unlike a default
    // string or a refused code point, which may have no block.
    if (text == nullptr) {
        data_ = NewBlock(kMinimumCapacity);
        data_->byteLength = 0;
        data_->charCount = 0;
        data_->shape = kShapeAscii;
        return;
    }
    const std::size_t length = std::strlen(text);
    data_ = BlockFromBytes(text, static_cast<std::uint32_t>(length), 0);
    if (length == 0) {
        data_->charCount = 0;
        // Texts of no or one byte are settled here without a scan. A single byte from 0x80 up
        // cannot be a whole character, hence malformed, though it still counts as one.
        data_->shape = kShapeAscii;
    } else if (length == 1) {
        const auto byte = static_cast<unsigned char>(text[0]);
        data_->charCount = 1;
        data_->shape = byte < 0x80 ? kShapeAscii : kShapeMalformed;
    }
}

TString::TString(const char* bytes, int length) {
    // A null pointer or a negative length gives an empty text. Otherwise exactly this many bytes
    // are taken, zero bytes included.
    if (bytes == nullptr || length < 0) {
        length = 0;
    }
    data_ = BlockFromBytes(bytes, static_cast<std::uint32_t>(length), kMinimumCapacity);
}

TString::TString(TCodePoint codepoint) : data_(nullptr) {
    char bytes[4];
    const int length = codepoint == 0 ? 0 : EncodeUtf8Char(codepoint, bytes);
    if (length == 0) {
        // Zero and code points that EncodeUtf8Char refuses leave the string without a block. That
        // is a valid empty text, and the reason the methods test data_ before using it.
        return;
    }
    data_ = BlockFromBytes(bytes, static_cast<std::uint32_t>(length), kMinimumCapacity);
    data_->charCount = 1;
    data_->shape = length == 1 ? kShapeAscii : kShapeWellFormed;
}

TString::TString(const TString& other) noexcept : data_(other.data_) {
    Retain(data_);
}

TString::~TString() {
    Release(data_);
}

TString& TString::operator=(const TString& other) noexcept {
    // Comparing blocks covers self-assignment and also two strings that already share one; in both
    // cases the reference counts stay untouched.
    if (data_ != other.data_) {
        TStringData* old = data_;
        data_ = other.data_;
        Retain(data_);
        Release(old);
    }
    return *this;
}

TString& TString::operator=(TString&& other) noexcept {
    if (this != &other) {
        Release(data_);
        data_ = other.data_;
        // The moved-from string is left as an empty text without a block, so its destructor
        // releases nothing and it can be assigned again.
        other.data_ = nullptr;
    }
    return *this;
}

TString& TString::operator=(const char* text) {
    // The temporary copies the characters before the old block is released, so the pointer may
    // lead into this string's own buffer.
    return *this = TString(text);
}

TString& TString::Assign(const char* bytes, int length) {
    return *this = TString(bytes, length);
}

// ---------------------------------------------------------------------------------------------
// Lengths and positions

int TString::ByteLength() const {
    return data_ ? EnsureByteLength(data_) : 0;
}

// Counts characters, not bytes. The first call on a block may scan the whole text; later ones read
// the stored count until an edit clears it.
int TString::Length() const {
    return data_ ? EnsureCharCount(data_) : 0;
}

bool TString::IsAscii() const {
    return data_ == nullptr || EnsureShape(data_) == kShapeAscii;
}

int TString::ResolveIndex(int index) const {
    if (index >= 0) {
        return index;
    }
    // Negative indexes count from the end: with 5 characters -1 becomes 4, and -9 stops at 0.
    // Indexes from 0 up are returned as they are, without counting and possibly past the end, so
    // callers compare them with Length.
    return std::max(0, Length() + index);
}

int TString::ResolveSearchStart(int start, int options) const {
    if (start == kStringDefaultStart) {
        // On an empty text the reverse default is -1, which FirstSearchPosition passes on as
        // nothing to search. An explicit start is limited to Length, one past the last character.
        return (options & kStringReverse) ? Length() - 1 : 0;
    }
    return std::min(Length(), ResolveIndex(start));
}

// Replaces data_ even though the method is const, so a pointer into the buffer taken earlier may
// be left dangling. The search methods call this before they take theirs.
void TString::TakePrivateCopyIfForeign() const {
    // Another thread's shared block: its cached position is the one piece of shared state that
    // threads would fight over, so this string reads from its own copy instead.
    if (data_ != nullptr && IsShared(data_) && data_->threadNumber != GetThreadNumber()) {
        TStringData* copy = PrivateCopy(data_);
        Release(data_);
        data_ = copy;
    }
}

// Walks from whichever known point suits: the cached position or the start of the text. Indexes
// outside the text are clamped, to 0 below and to the byte length from the character count up, so
// the result can be used as a pointer offset and may name the terminator.
int TString::CharToByteOffset(int index) const {
    if (data_ == nullptr || index <= 0) {
        return 0;
    }
    // The shape comes first because finding it also fills in the count that is read straight
    // after.
    const std::int32_t shape = EnsureShape(data_);
    const std::int32_t count = Load(data_->charCount);
    const std::int32_t length = EnsureByteLength(data_);
    if (index >= count) {
        return length;
    }
    // Since a character takes at least one byte, equal totals mean that each takes exactly one.
    // This holds for stray single bytes too, not just for ASCII.
    if (count == length) {
        return index;  // one byte per character
    }
    TakePrivateCopyIfForeign();
    TStringData* d = data_;
    const auto* text = reinterpret_cast<const unsigned char*>(d->buffer);
    const auto* end = text + length;

    const std::uint64_t pair = LoadPair(d);
    std::int32_t cachedIndex = static_cast<std::int32_t>(pair >> 32);
    std::int32_t cachedOffset = static_cast<std::int32_t>(pair & 0xFFFFFFFFu);
    // A remembered position beyond the present text is of no use; walking then begins at the
    // start.
    if (cachedIndex > count || cachedOffset > length) {
        cachedIndex = 0;
        cachedOffset = 0;
    }

    const unsigned char* p;
    // With character 100 cached, index 120 walks 20 forward from it, index 80 walks 20 back, and
    // index 40 is reached by 40 steps from the start, which is shorter than 60 back. Going back is
    // allowed in well-formed texts only; pure ASCII has already returned above.
    if (index >= cachedIndex) {
        p = text + cachedOffset;
        for (int k = index - cachedIndex; k > 0 && p < end; --k) {
            p += StepLength(p, end);
        }
    } else if (index > cachedIndex / 2 && shape == kShapeWellFormed) {
        p = text + cachedOffset;
        for (int k = cachedIndex - index; k > 0; --k) {
            --p;
            // Passing over the continuation bytes brings the pointer to the lead byte, which is
            // one whole character back.
            while (p > text && IsContinuation(*p)) {
                --p;
            }
        }
    } else {
        p = text;
        for (int k = index; k > 0 && p < end; --k) {
            p += StepLength(p, end);
        }
    }
    const auto offset = static_cast<std::int32_t>(p - text);
    // Remembering this answer makes a loop over rising indexes cost about one step per call
    // instead of a walk from the start each time.
    StorePair(d, static_cast<std::uint32_t>(index), static_cast<std::uint32_t>(offset));
    return offset;
}

void TString::ResetCacheIfBefore(int index) {
    // A cached position at or before the index is kept, because a change at the index does not
    // move the bytes in front of it.
    if (data_ != nullptr && static_cast<std::int32_t>(LoadPair(data_) >> 32) > index) {
        StorePair(data_, 0, 0);
    }
}

TCodePoint TString::CharAt(int index) const {
    if (data_ == nullptr) {
        return 0;
    }
    const std::int32_t count = Load(data_->charCount);
    // An unknown count is -1 and fails this test, so the shortcut never starts a scan. Negative
    // indexes go the long way, where they are resolved from the end.
    if (index >= 0 && index < count && count == Load(data_->byteLength)) {
        return DecodeUtf8Char(data_->buffer + index);  // one byte per character
    }
    index = ResolveIndex(index);
    if (index >= Length()) {
        // Past the end the answer is 0, the same as for a zero character in the text.
        return 0;
    }
    return DecodeUtf8Char(data_->buffer + CharToByteOffset(index));
}

// ---------------------------------------------------------------------------------------------
// Searching

namespace {

// Characters between two offsets of a well-formed text: each byte that does not continue a
// sequence starts one.
int CountCharacterStarts(const TStringData* d, const char* from, const char* to) {
    // ASCII needs no scan, as bytes and characters are the same there. The byte count also serves
    // as the character count of the distance.
    if (Load(d->shape) == kShapeAscii) {
        return static_cast<int>(to - from);
    }
    int count = 0;
    for (const char* p = from; p < to; ++p) {
        count += !IsContinuation(static_cast<unsigned char>(*p));
    }
    return count;
}

// Walks the character positions a search tests, calling test(index, byteOffset) until it
// answers true. A zero character ends the walk in either direction.
template <typename Test>
int WalkPositions(const TString& text, int start, int limit, bool reverse, bool anchored,
                  Test test) {
    // The text must have a block and the start must be a character inside it. The test gets both
    // index and byte offset, so it can compare bytes without converting the index again.
    const auto* bytes = reinterpret_cast<const unsigned char*>(text.CStr());
    const auto* end = bytes + text.ByteLength();
    if (!reverse) {
        const unsigned char* p = bytes + text.CharToByteOffset(start);
        // The limit is exclusive and applies to forward searches only; a reverse test has to check
        // for itself that a match fits before the end.
        for (int index = start; index < limit && p < end && *p != 0; ++index) {
            if (test(index, static_cast<int>(p - bytes))) {
                return index;
            }
            // An anchored search tries the start position alone.
            if (anchored) {
                break;
            }
            p += StepLength(p, end);
        }
        return -1;
    }
    if (anchored) {
        const int offset = text.CharToByteOffset(start);
        return (bytes[offset] != 0 && test(start, offset)) ? start : -1;
    }
    // The shape is only read here, not worked out. An unknown one falls through to the forward
    // walk below, which gives the right answer for any bytes.
    if (IsClosed(Load(text.Data()->shape))) {
        const unsigned char* p = bytes + text.CharToByteOffset(start);
        for (int index = start; index >= 0 && *p != 0; --index) {
            if (test(index, static_cast<int>(p - bytes))) {
                return index;
            }
            if (index > 0) {
                --p;
                while (p > bytes && IsContinuation(*p)) {
                    --p;
                }
            }
        }
        return -1;
    }
    // A malformed text cannot be walked backwards; the last hit of a forward walk is the same
    // answer, counting only hits after the last zero character before the start.
    int found = -1;
    const unsigned char* p = bytes;
    for (int index = 0; index <= start && p < end; ++index) {
        if (*p == 0) {
            // A backward walk would have stopped at this zero, so hits in front of it do not
            // count. A zero at the start position itself therefore gives -1.
            found = -1;
        } else if (test(index, static_cast<int>(p - bytes))) {
            found = index;
        }
        p += StepLength(p, end);
    }
    return found;
}

// The character a search looks at first, or -1 when there is none: a forward search from past
// the end finds nothing, while a reverse one begins at the last character.
int FirstSearchPosition(const TString& text, int start, int options, int count) {
    const int n = text.ResolveSearchStart(start, options);
    if (n >= count) {
        // In a text of 5 characters a start of 9 resolves to 5: a forward search then has nothing
        // left, while a reverse one begins at character 4.
        return (options & kStringReverse) ? count - 1 : -1;
    }
    return n < 0 ? -1 : n;
}

}  // namespace

int TString::FindChar(TCodePoint codepoint, int options, int start) const {
    if (IsEmpty() || codepoint == 0) {
        return -1;
    }
    const int count = Length();
    const bool reverse = (options & kStringReverse) != 0;
    const int n = FirstSearchPosition(*this, start, options, count);
    if (n < 0) {
        return -1;
    }
    const bool ignoreCase = (options & kStringIgnoreCase) != 0;
    TCodePoint needle = codepoint;
    if (ignoreCase && needle < 128) {
        // Only ASCII letters are folded. A needle from 128 up is compared as it is, which is why
        // it may still use the bytewise search below when case is ignored.
        needle = LowerAscii(static_cast<unsigned char>(needle));
    }
    // Must come before the buffer pointer is taken: CharToByteOffset could otherwise exchange the
    // block later and leave the pointer in released memory.
    TakePrivateCopyIfForeign();
    const char* bytes = data_->buffer;
    int found;
    // Five zeroed bytes: up to four for the character and one that stays zero, so that strstr
    // finds an end.
    char encoded[5] = {};
    if (!reverse && (!ignoreCase || needle >= 128) && (options & kStringAnchored) == 0 &&
        IsClosed(EnsureShape(data_)) && EncodeUtf8Char(needle, encoded) > 0) {
        // In a well-formed text a byte match of a whole character starts on a character.
        const char* from = bytes + CharToByteOffset(n);
        // Both library searches stop at a zero byte, as WalkPositions does. The hit is a byte
        // address, so the characters between it and the start are counted to get an index.
        const char* hit =
            encoded[1] == 0 ? std::strchr(from, encoded[0]) : std::strstr(from, encoded);
        found = hit ? n + CountCharacterStarts(data_, from, hit) : -1;
    } else {
        found = WalkPositions(*this, n, count, reverse, (options & kStringAnchored) != 0,
                              [&](int, int offset) {
                                  TCodePoint c = DecodeUtf8Char(bytes + offset);
                                  if (ignoreCase && c < 128) {
                                      c = LowerAscii(static_cast<unsigned char>(c));
                                  }
                                  return c == needle;
                              });
    }
    if (found < 0) {
        return -1;
    }
    return (options & kStringReturnEnd) ? found + 1 : found;
}

int TString::Find(const TString& needle, int options, int start) const {
    if (IsEmpty()) {
        return -1;
    }
    const bool ignoreCase = (options & kStringIgnoreCase) != 0;
    TString pattern = needle;
    if (ignoreCase) {
        // The pattern is folded once, in a copy that leaves the caller's string alone; the text's
        // own bytes are folded one at a time during the comparison.
        pattern.MakeLower();
    }
    const int patternCount = pattern.Length();
    const int patternBytes = pattern.ByteLength();
    const char* patternText = pattern.CStr();

    const int count = Length();
    const bool reverse = (options & kStringReverse) != 0;
    const int n = FirstSearchPosition(*this, start, options, count);
    if (n < 0) {
        return -1;
    }
    TakePrivateCopyIfForeign();
    const int length = ByteLength();
    const auto* bytes = reinterpret_cast<const unsigned char*>(data_->buffer);
    const auto* pat = reinterpret_cast<const unsigned char*>(patternText);

    int found;
    // The byte count is tested before the pattern's block is touched, because an empty pattern may
    // have none. A pattern holding a zero byte is kept out as well, since strstr would see only
    // the part in front of it.
    if (!reverse && !ignoreCase && (options & kStringAnchored) == 0 && patternBytes > 0 &&
        IsClosed(EnsureShape(data_)) && IsClosed(EnsureShape(pattern.data_)) &&
        std::memchr(patternText, 0, static_cast<std::size_t>(patternBytes)) == nullptr) {
        // A well-formed pattern matched bytewise in a well-formed text starts on a character.
        const char* from = data_->buffer + CharToByteOffset(n);
        const char* hit = std::strstr(from, patternText);
        found = hit ? n + CountCharacterStarts(data_, from, hit) : -1;
    } else {
        // With 5 characters and a pattern of 2 the limit is 4, so positions 0 to 3 are tried. An
        // empty pattern matches at the first position tried, unless a zero character stands there.
        found = WalkPositions(*this, n, count - patternCount + 1, reverse,
                              (options & kStringAnchored) != 0, [&](int, int offset) {
                                  // Reverse walks ignore the limit and begin at the last
                                  // character, so this check keeps the comparison from reading
                                  // past the text.
                                  if (offset + patternBytes > length) {
                                      return false;
                                  }
                                  if (!ignoreCase) {
                                      return std::memcmp(bytes + offset, pat, patternBytes) == 0;
                                  }
                                  for (int k = 0; k < patternBytes; ++k) {
                                      if (LowerAscii(bytes[offset + k]) != pat[k]) {
                                          return false;
                                      }
                                  }
                                  return true;
                              });
    }
    if (found < 0) {
        return -1;
    }
    return (options & kStringReturnEnd) ? found + patternCount : found;
}

int TString::FindCharInSet(const TString& set, int start, bool wantMember) const {
    if (IsEmpty()) {
        return -1;
    }
    const int count = Length();
    const int n = ResolveSearchStart(start, 0);
    if (n < 0 || n >= count) {
        return -1;
    }
    if (set.IsEmpty()) {
        // With an empty set nothing is a member, so the first character examined already answers
        // the search for a non-member.
        return wantMember ? -1 : n;
    }
    std::vector<TCodePoint> members;
    members.reserve(static_cast<std::size_t>(set.ByteLength()));
    {
        const auto* p = reinterpret_cast<const unsigned char*>(set.CStr());
        const auto* end = p + set.ByteLength();
        while (p < end) {
            members.push_back(DecodeUtf8Char(reinterpret_cast<const char*>(p)));
            p += StepLength(p, end);
        }
    }
    // Sorted so that each character of the text costs one binary search rather than a pass over
    // the set. Duplicates in the set do no harm.
    std::sort(members.begin(), members.end());

    TakePrivateCopyIfForeign();
    const char* bytes = data_->buffer;
    const auto* end = reinterpret_cast<const unsigned char*>(bytes) + ByteLength();
    const auto* p = reinterpret_cast<const unsigned char*>(bytes) + CharToByteOffset(n);
    for (int index = n; index < count && p < end; ++index) {
        const TCodePoint c = DecodeUtf8Char(reinterpret_cast<const char*>(p));
        // One loop serves both searches: it stops at the first character whose membership equals
        // what was asked for.
        if (std::binary_search(members.begin(), members.end(), c) == wantMember) {
            return index;
        }
        p += StepLength(p, end);
    }
    return -1;
}

int TString::FindFirstOf(const TString& set, int start) const {
    return FindCharInSet(set, start, true);
}

int TString::FindFirstNotOf(const TString& set, int start) const {
    return FindCharInSet(set, start, false);
}

// ---------------------------------------------------------------------------------------------
// Building and editing

void TString::MakeWritable() {
    if (data_ != nullptr && IsShared(data_)) {
        TStringData* copy = PrivateCopy(data_);
        Release(data_);
        data_ = copy;
    }
}

void TString::GrowTo(std::uint32_t capacity) {
    // The block is private here, so it can move in one piece; the allocator often extends it in
    // place, which keeps a string built by many small appends from copying itself each time.
    if (capacity <= data_->capacity) {
        return;
    }
    // realloc moves header and bytes together, so the block must have no other owner, whose
    // pointer would go stale. If it fails, the old block is still valid and still held by this
    // string when the exception leaves.
    void* moved = std::realloc(data_, sizeof(TStringData) + capacity);
    if (moved == nullptr) {
        throw std::bad_alloc();
    }
    data_ = static_cast<TStringData*>(moved);
    // The old pointer led into the previous location, so it is set again from the new one. Callers
    // likewise read the buffer only after growing.
    data_->buffer = reinterpret_cast<char*>(data_ + 1);
    data_->capacity = capacity;
}

TString TString::operator+(const TString& other) const {
    const int leftBytes = ByteLength();
    const int rightBytes = other.ByteLength();
    TStringData* d = NewBlock(std::max<std::uint32_t>(
        static_cast<std::uint32_t>(leftBytes + rightBytes + 1), kMinimumCapacity));
    std::memcpy(d->buffer, CStr(), static_cast<std::size_t>(leftBytes));
    std::memcpy(d->buffer + leftBytes, other.CStr(), static_cast<std::size_t>(rightBytes));
    d->buffer[leftBytes + rightBytes] = 0;
    d->byteLength = leftBytes + rightBytes;
    const std::int32_t leftCount = data_ ? Load(data_->charCount) : 0;
    const std::int32_t leftShape = data_ ? Load(data_->shape) : kShapeAscii;
    // The right side is counted only if that can help: with an unknown or malformed left side the
    // joined count would stay open anyway.
    if (IsClosed(leftShape) && other.data_ != nullptr) {
        EnsureShape(other.data_);
    }
    const std::int32_t rightCount = other.data_ ? Load(other.data_->charCount) : 0;
    const std::int32_t rightShape = other.data_ ? Load(other.data_->shape) : kShapeAscii;
    SetJoinedCounts(d, leftCount, leftShape, rightCount, rightShape);
    return TString(d);
}

TString TString::operator+(const char* other) const {
    return *this + TString(other);
}

TString TString::operator+(TCodePoint codepoint) const {
    TString result(*this);
    result.AppendChar(codepoint);
    return result;
}

TString operator+(const char* left, const TString& right) {
    return TString(left) + right;
}

TString& TString::Append(const TString& other) {
    if (other.data_ == nullptr) {
        return *this;
    }
    if (data_ == nullptr) {
        // A string without a block simply shares the other's; no bytes are copied until one of
        // them is edited.
        return *this = other;
    }
    // When a string is appended to itself, this extra reference makes MakeWritable copy the block,
    // so the source bytes stay put while the destination grows.
    const TString keep(other);  // other may be this very string
    const int otherBytes = keep.ByteLength();
    if (otherBytes == 0) {
        return *this;
    }
    MakeWritable();
    const int ownBytes = EnsureByteLength(data_);
    const std::int32_t ownCount = data_->charCount;
    const std::int32_t ownShape = data_->shape;
    if (IsClosed(ownShape)) {
        // Counting the appended part now keeps the whole count known for the price of the
        // bytes that are copied anyway.
        EnsureShape(keep.data_);
    }
    GrowTo(static_cast<std::uint32_t>(ownBytes + otherBytes + 1));
    // One byte more than the appended text, to bring its terminator along.
    std::memcpy(data_->buffer + ownBytes, keep.data_->buffer,
                static_cast<std::size_t>(otherBytes) + 1);
    data_->byteLength = ownBytes + otherBytes;
    SetJoinedCounts(data_, ownCount, ownShape, Load(keep.data_->charCount),
                    Load(keep.data_->shape));
    return *this;
}

TString& TString::operator+=(const char* other) {
    if (other == nullptr || *other == 0) {
        return *this;
    }
    return AppendBytes(other, static_cast<int>(std::strlen(other)));
}

TString& TString::AppendChar(TCodePoint codepoint) {
    char bytes[4];
    const int length = codepoint == 0 ? 0 : EncodeUtf8Char(codepoint, bytes);
    if (length == 0) {
        return *this;
    }
    if (data_ == nullptr) {
        return *this = TString(codepoint);
    }
    MakeWritable();
    const int ownBytes = EnsureByteLength(data_);
    if (data_->capacity < static_cast<std::uint32_t>(ownBytes + length + 1)) {
        // Room for a four-byte character and the terminator, whatever was asked for. With 15 bytes
        // of ASCII in a block of 16 the capacity becomes 20, and the next three ASCII characters
        // fit without growing again.
        GrowTo(static_cast<std::uint32_t>(ownBytes + 5));
    }
    std::memcpy(data_->buffer + ownBytes, bytes, static_cast<std::size_t>(length));
    data_->buffer[ownBytes + length] = 0;
    data_->byteLength = ownBytes + length;
    // The cached position needs no change, since appending leaves the offsets of earlier
    // characters as they were.
    SetJoinedCounts(data_, data_->charCount, data_->shape, 1,
                    length == 1 ? kShapeAscii : kShapeWellFormed);
    return *this;
}

TString& TString::AppendBytes(const char* bytes, int length) {
    if (bytes == nullptr || length <= 0) {
        return *this;
    }
    // The bytes are copied into a string of their own first, so they may come from this string's
    // buffer even though appending can move it.
    return Append(TString(bytes, length));
}

TString& TString::Insert(int index, const TString& text) {
    if (text.IsEmpty()) {
        return *this;
    }
    const int position = ResolveIndex(index);
    if (position == 0) {
        // Insertion at the front builds a new text from both parts; a position at or past the end
        // becomes a plain append. The code below is thus left with positions strictly inside the
        // text.
        return *this = text + *this;
    }
    if (position >= Length()) {
        return Append(text);
    }
    const TString keep(text);
    MakeWritable();
    const int offset = CharToByteOffset(position);
    const int ownBytes = EnsureByteLength(data_);
    const int insertBytes = keep.ByteLength();
    const std::int32_t ownCount = data_->charCount;
    const std::int32_t ownShape = data_->shape;
    EnsureShape(keep.data_);
    GrowTo(static_cast<std::uint32_t>(ownBytes + insertBytes + 1));
    // The tail moves together with its terminator. Inserting 2 bytes at offset 1 of "abc" moves 3
    // bytes, "bc" and the zero, from offset 1 to offset 3. The regions may overlap, hence memmove.
    std::memmove(data_->buffer + offset + insertBytes, data_->buffer + offset,
                 static_cast<std::size_t>(ownBytes - offset) + 1);
    std::memcpy(data_->buffer + offset, keep.data_->buffer, static_cast<std::size_t>(insertBytes));
    data_->byteLength = ownBytes + insertBytes;
    SetJoinedCounts(data_, ownCount, ownShape, keep.Length(), Load(keep.data_->shape));
    // Everything before the insertion point kept its offset.
    StorePair(data_, static_cast<std::uint32_t>(position), static_cast<std::uint32_t>(offset));
    return *this;
}

TString& TString::Erase(int start, int count) {
    if (IsEmpty()) {
        return *this;
    }
    const int length = Length();
    if (start < 0) {
        start = std::max(0, start + length);
    }
    if (start >= length) {
        return *this;
    }
    MakeWritable();
    const std::int32_t shape = EnsureShape(data_);
    const int ownBytes = EnsureByteLength(data_);
    const int from = CharToByteOffset(start);
    // Compared as a difference so that a huge count cannot overflow by being added to start. A
    // negative count, or one reaching the end, cuts the text off at start.
    if (count >= 0 && count < length - start) {
        const int to = CharToByteOffset(start + count);
        std::memmove(data_->buffer + from, data_->buffer + to,
                     static_cast<std::size_t>(ownBytes - to) + 1);
        data_->byteLength = ownBytes - (to - from);
        KeepShapeAfterEdit(data_, shape, length - count);
    } else {
        data_->buffer[from] = 0;
        data_->byteLength = from;
        KeepShapeAfterEdit(data_, shape, start);
    }
    // Finding the end of the erased part left its position in the cache, and that offset is wrong
    // once the tail has moved. The start of the gap kept its offset and takes its place.
    StorePair(data_, static_cast<std::uint32_t>(start), static_cast<std::uint32_t>(from));
    return *this;
}

TString TString::Substring(int start, int count) const {
    if (IsEmpty()) {
        return TString();
    }
    const int length = Length();
    const int first = ResolveIndex(start);
    if (first >= length) {
        return TString();
    }
    // Only -1 means up to the end; zero and other negative counts give an empty text. A larger
    // count is cut to what is left.
    if (count == -1) {
        count = length - first;
    } else if (count <= 0) {
        return TString();
    } else {
        count = std::min(count, length - first);
    }
    const int from = CharToByteOffset(first);
    const int to = CharToByteOffset(first + count);
    const std::int32_t shape = Load(data_->shape);
    TStringData* d = BlockFromBytes(data_->buffer + from, static_cast<std::uint32_t>(to - from), 0);
    d->charCount = count;
    // Whole characters cut from a closed text remain closed, so the shape and the count are
    // carried over. Otherwise the piece is left to be counted when needed.
    d->shape = IsClosed(shape) ? shape : kShapeUnknown;
    if (d->shape == kShapeUnknown) {
        d->charCount = -1;
    }
    return TString(d);
}

TString& TString::Replace(const TString& what, const TString& with, int options, int start) {
    if (IsEmpty() || what.IsEmpty()) {
        // An empty pattern would match again right after every replacement, for ever.
        return *this;
    }
    // Either argument may be this very string, so both are held by references of their own while
    // the buffer is rewritten.
    const TString pattern(what);
    const TString replacement(with);
    // The loop needs the start of a match, so the option that would return its end is taken out of
    // the search.
    const int searchOptions = options & ~kStringReturnEnd;
    const int patternCount = pattern.Length();
    const int replacementCount = replacement.Length();
    const int replacementBytes = replacement.ByteLength();
    const std::int32_t patternShape = EnsureShape(pattern.data_);
    const std::int32_t replacementShape =
        replacement.data_ ? EnsureShape(replacement.data_) : kShapeAscii;
    // A case-blind match spans as many bytes as the pattern: only ASCII bytes change case.
    const int patternBytes = pattern.ByteLength();

    MakeWritable();
    int from = start;
    for (;;) {
        const int found = Find(pattern, searchOptions, from);
        if (found < 0) {
            break;
        }
        const std::int32_t shape = EnsureShape(data_);
        const std::int32_t count = data_->charCount;
        const int ownBytes = EnsureByteLength(data_);
        const int offset = CharToByteOffset(found);
        const int newBytes = ownBytes - patternBytes + replacementBytes;
        GrowTo(static_cast<std::uint32_t>(newBytes + 1));
        // The tail shifts by the difference in length. Replacing "-" with "--" in "a-b" moves 2
        // bytes, "b" and the terminator, from offset 2 to 3, and the new length is 3 - 1 + 2 = 4.
        // Growing came first, so the longer text fits.
        std::memmove(data_->buffer + offset + replacementBytes,
                     data_->buffer + offset + patternBytes,
                     static_cast<std::size_t>(ownBytes - offset - patternBytes) + 1);
        if (replacementBytes > 0) {
            std::memcpy(data_->buffer + offset, replacement.data_->buffer,
                        static_cast<std::size_t>(replacementBytes));
        }
        data_->byteLength = newBytes;
        if (IsClosed(shape) && IsClosed(patternShape) && IsClosed(replacementShape)) {
            data_->charCount = count - patternCount + replacementCount;
            data_->shape = (shape == kShapeAscii && replacementShape == kShapeAscii)
                               ? kShapeAscii
                               : kShapeWellFormed;
        } else {
            data_->charCount = -1;
            data_->shape = kShapeUnknown;
        }
        StorePair(data_, static_cast<std::uint32_t>(found), static_cast<std::uint32_t>(offset));
        if ((options & kStringReplaceAll) == 0) {
            break;
        }
        if (options & kStringReverse) {
            // Going on would give a start of -1, which does not mean in front of the text but
            // counts from its end.
            if (found == 0) {
                break;
            }
            from = found - 1;
        } else {
            // Resuming behind the inserted text keeps it from being searched again; replacing "a"
            // with "aa" would otherwise not end.
            from = found + replacementCount;
        }
    }
    return *this;
}

TString& TString::MakeLower() {
    if (data_ == nullptr) {
        return *this;
    }
    MakeWritable();
    const int length = EnsureByteLength(data_);
    auto* p = reinterpret_cast<unsigned char*>(data_->buffer);
    for (int i = 0; i < length; ++i) {
        // Lengths, count, shape and cached position all stay valid, because a byte is only ever
        // exchanged for another ASCII letter.
        p[i] = LowerAscii(p[i]);
    }
    return *this;
}

TString& TString::Reserve(int capacity) {
    const int ownBytes = ByteLength();
    const auto wanted = static_cast<std::uint32_t>(std::max(capacity, 0));
    // The capacity is in bytes and includes the terminator. A shared block is copied even if it is
    // large enough, since an edit would have to copy it anyway and lose the reserved room.
    if (data_ != nullptr && !IsShared(data_) && data_->capacity >= wanted) {
        return *this;
    }
    // Never smaller than the text it must hold, whatever was asked for.
    const std::uint32_t size =
        std::max({wanted, kMinimumCapacity, static_cast<std::uint32_t>(ownBytes) + 1});
    TStringData* d = BlockFromBytes(CStr(), static_cast<std::uint32_t>(ownBytes), size);
    if (data_ != nullptr) {
        d->charCount = Load(data_->charCount);
        d->shape = d->charCount >= 0 ? Load(data_->shape) : kShapeUnknown;
    } else {
        d->charCount = 0;
        d->shape = kShapeAscii;
    }
    Release(data_);
    data_ = d;
    return *this;
}

// ---------------------------------------------------------------------------------------------
// Conversions

namespace {

// The bytes a conversion reads: from the character at index; null when there is nothing.
const char* ConversionStart(const TString& text, int index) {
    if (text.Data() == nullptr) {
        return nullptr;
    }
    // Index 0 needs no resolving, so converting a text from its beginning does not count its
    // characters.
    if (index == 0) {
        return text.CStr();
    }
    const int position = text.ResolveIndex(index);
    if (position >= text.Length()) {
        return nullptr;
    }
    return text.CStr() + text.CharToByteOffset(position);
}

float NarrowToFloat(double value) {
    // Converting a finite double outside the range of float is undefined in C++, so it becomes an
    // infinity of the same sign: 1e39 gives infinity, -1e39 minus infinity. Infinities and NaN go
    // through the plain conversion.
    if (std::isfinite(value) && std::fabs(value) > static_cast<double>(FLT_MAX)) {
        return std::copysign(HUGE_VALF, static_cast<float>(value > 0 ? 1 : -1));
    }
    return static_cast<float>(value);
}

}  // namespace

int TString::ToInt(int index) const {
    const char* p = ConversionStart(*this, index);
    if (p == nullptr) {
        return 0;
    }
    // strtol rather than atoi: atoi's result for a number out of range is undefined, this
    // saturates.
    const long value = std::strtol(p, nullptr, 10);
    // long can be wider than int, so the value is limited a second time. Parsing stops at the
    // first character that does not fit: "12px" gives 12, and a text without digits gives 0.
    return static_cast<int>(std::clamp<long>(value, INT_MIN, INT_MAX));
}

unsigned long TString::ToULong(int index, int base) const {
    const char* p = ConversionStart(*this, index);
    return p ? std::strtoul(p, nullptr, base) : 0;
}

float TString::ToFloat(int index) const {
    const char* p = ConversionStart(*this, index);
    return p ? NarrowToFloat(std::strtod(p, nullptr)) : 0.0f;
}

float StringToFloat(const char* text) {
    return text ? NarrowToFloat(std::strtod(text, nullptr)) : 0.0f;
}

int SaturateToInt(double value) {
    if (std::isnan(value)) {
        // NaN fails both range tests below, and casting it to an integer is undefined, so it is
        // settled first. Values inside the range lose their fraction towards zero: -1.9 becomes
        // -1.
        return 0;
    }
    if (value >= static_cast<double>(INT_MAX)) {
        return INT_MAX;
    }
    if (value <= static_cast<double>(INT_MIN)) {
        return INT_MIN;
    }
    return static_cast<int>(value);
}

long long SaturateToInt64(double value) {
    if (std::isnan(value)) {
        return 0;
    }
    // 2^63 is exactly representable; everything from there up does not fit.
    if (value >= 9223372036854775808.0) {
        return LLONG_MAX;
    }
    if (value <= -9223372036854775808.0) {
        return LLONG_MIN;
    }
    return static_cast<long long>(value);
}

// ---------------------------------------------------------------------------------------------
// Comparison

int TString::Compare(const TString& other, int options) const {
    if (data_ == other.data_) {
        return 0;
    }
    if (data_ == nullptr) {
        // A string without a block equals an empty text and sorts before any other.
        return other.IsEmpty() ? 0 : -1;
    }
    if (other.data_ == nullptr) {
        return IsEmpty() ? 0 : 1;
    }
    const bool ignoreCase = (options & kStringIgnoreCase) != 0;
    if (ignoreCase || GetCollateHandler() != nullptr) {
        return CompareStrings(data_->buffer, other.data_->buffer, ignoreCase);
    }
    // Byte order over the whole texts: the same answer as a comparison of zero-terminated
    // texts, and texts made from bytes that hold zero bytes still order the way == tells them
    // apart, which a map keyed by them relies on.
    const int length = ByteLength();
    const int otherLength = other.ByteLength();
    const int common = std::memcmp(data_->buffer, other.data_->buffer,
                                   static_cast<std::size_t>(std::min(length, otherLength)));
    if (common != 0) {
        return common < 0 ? -1 : 1;
    }
    // If the common part is equal, the shorter text comes first: "ab" against "abc" gives -1.
    return length < otherLength ? -1 : length > otherLength ? 1 : 0;
}

bool TString::operator==(const TString& other) const {
    if (data_ == other.data_) {
        return true;
    }
    const int length = ByteLength();
    if (length != other.ByteLength()) {
        return false;
    }
    if (GetCollateHandler() != nullptr) {
        return Compare(other, 0) == 0;
    }
    // The length test comes first because either side may have no block when both are empty.
    return length == 0 ||
           std::memcmp(data_->buffer, other.data_->buffer, static_cast<std::size_t>(length)) == 0;
}

bool TString::operator==(const char* other) const {
    if (GetCollateHandler() != nullptr) {
        return *this == TString(other);
    }
    const std::size_t length = other ? std::strlen(other) : 0;
    // A text with a zero byte inside differs from any C string, as its byte length counts what
    // lies behind the zero. A null pointer compares like an empty text.
    return static_cast<std::size_t>(ByteLength()) == length &&
           (length == 0 || std::memcmp(data_->buffer, other, length) == 0);
}

int CompareStrings(const char* a, const char* b, bool ignoreCase) {
    if (a == nullptr) {
        a = "";
    }
    if (b == nullptr) {
        b = "";
    }
    if (const TDllCollateHandler* handler = GetCollateHandler()) {
        return handler->Compare(a, b);
    }
    const auto* p = reinterpret_cast<const unsigned char*>(a);
    const auto* q = reinterpret_cast<const unsigned char*>(b);
    if (ignoreCase) {
        // Case folding to lower case, as the platform's stricmp does, so that "_" sorts before
        // the letters whatever their case.
        while (*p != 0 && LowerAscii(*p) == LowerAscii(*q)) {
            ++p;
            ++q;
        }
        // The result here is a difference of bytes, not limited to -1, 0 and 1: "a" against "C"
        // gives 97 - 99 = -2. Only the sign tells the order.
        return static_cast<int>(LowerAscii(*p)) - static_cast<int>(LowerAscii(*q));
    }
    while (*p != 0 && *p == *q) {
        ++p;
        ++q;
    }
    return *p < *q ? -1 : *p > *q ? 1 : 0;
}

// ---------------------------------------------------------------------------------------------
// Code points and UTF-8

int EncodeUtf8Char(TCodePoint codepoint, char* out) {
    auto* o = reinterpret_cast<unsigned char*>(out);
    if (codepoint < 0x80) {
        o[0] = static_cast<unsigned char>(codepoint);
        return 1;
    }
    if (codepoint < 0x800) {
        o[0] = static_cast<unsigned char>(0xC0 | (codepoint >> 6));
        o[1] = static_cast<unsigned char>(0x80 | (codepoint & 0x3F));
        return 2;
    }
    if (codepoint < 0x10000) {
        // The byte-order mark and the two non-characters never enter a text.
        if (codepoint == 0xFEFF || codepoint == 0xFFFE || codepoint == 0xFFFF) {
            return 0;
        }
        o[0] = static_cast<unsigned char>(0xE0 | (codepoint >> 12));
        o[1] = static_cast<unsigned char>(0x80 | ((codepoint >> 6) & 0x3F));
        o[2] = static_cast<unsigned char>(0x80 | (codepoint & 0x3F));
        return 3;
    }
    if (codepoint <= 0x10FFFF) {
        o[0] = static_cast<unsigned char>(0xF0 | (codepoint >> 18));
        o[1] = static_cast<unsigned char>(0x80 | ((codepoint >> 12) & 0x3F));
        o[2] = static_cast<unsigned char>(0x80 | ((codepoint >> 6) & 0x3F));
        o[3] = static_cast<unsigned char>(0x80 | (codepoint & 0x3F));
        return 4;
    }
    return 0;
}

TCodePoint DecodeUtf8Char(const char* p) {
    if (p == nullptr) {
        return 0;
    }
    const auto* b = reinterpret_cast<const unsigned char*>(p);
    const unsigned char lead = b[0];
    if (lead < 0x80) {
        return lead;
    }
    if (lead < 0xC0) {
        return 0;
    }
    // The marker bits of lead and continuation bytes are added up along with the value, and each
    // entry is their sum for one length, taken off at the end. For C3 A9: 0xC3 shifted by 6 is
    // 0x30C0, plus 0xA9 is 0x3169, minus 0x3080 leaves 0xE9.
    static const TCodePoint kOffsets[5] = {0, 0, 0x00003080, 0x000E2080, 0x03C82080};
    const int length = LeadLength(lead);
    TCodePoint value = lead;
    for (int k = 1; k < length; ++k) {
        // A zero byte has its top bit clear, so a cut sequence stops here, at the terminator.
        if ((b[k] & 0x80) == 0) {
            // A cut or stray sequence decodes to 0, the same as a real zero character, so callers
            // cannot tell the two apart by the result.
            return 0;
        }
        value = (value << 6) + b[k];
    }
    return value - kOffsets[length];
}

int Utf8CharCount(const char* text) {
    if (text == nullptr) {
        return 0;
    }
    const auto* p = reinterpret_cast<const unsigned char*>(text);
    int count = 0;
    while (*p != 0) {
        p += StepLengthZ(p);
        ++count;
    }
    return count;
}

int Utf8ByteOffset(const char* text, int count) {
    if (text == nullptr) {
        return 0;
    }
    const auto* start = reinterpret_cast<const unsigned char*>(text);
    const unsigned char* p = start;
    // A count beyond the text stops at the terminator and gives the byte length; zero or a
    // negative count gives 0.
    for (; count > 0 && *p != 0; --count) {
        p += StepLengthZ(p);
    }
    return static_cast<int>(p - start);
}

bool IsSpaceChar(TCodePoint codepoint) {
    switch (codepoint) {
        case ' ':
        case '\t':
        case '\n':
        case '\v':
        case '\f':
        case '\r':
        // EncodeUtf8Char refuses this mark, but bytes taken in from elsewhere can still contain it
        // as EF BB BF, and it is then treated as blank.
        case 0xFEFF:
            return true;
        default:
            return false;
    }
}

TCodePoint ToLowerChar(TCodePoint codepoint) {
    if (codepoint >= 128) {
        // Outside ASCII the answer is 0, not the code point itself, so a caller must keep the
        // original if it needs it.
        return 0;
    }
    return LowerAscii(static_cast<unsigned char>(codepoint));
}

bool IsDigitChar(TCodePoint codepoint) {
    return codepoint >= '0' && codepoint <= '9';
}

void PrintTo(const TString& text, std::ostream* out) {
    *out << '"';
    // Written by length, so zero bytes inside the text reach the stream too.
    out->write(text.CStr(), text.ByteLength());
    *out << '"';
}

}  // namespace KS50

std::size_t std::hash<KS50::TString>::operator()(const KS50::TString& text) const noexcept {
    // FNV-1a over the bytes.
    std::uint64_t h = 14695981039346656037ull;
    const char* p = text.CStr();
    const int length = text.ByteLength();
    for (int i = 0; i < length; ++i) {
        h ^= static_cast<unsigned char>(p[i]);
        // The product wraps modulo 2^64, as unsigned arithmetic does and this hash expects. A
        // string without a block and an empty one run no round and so hash alike, matching their
        // equality.
        h *= 1099511628211ull;
    }
    return static_cast<std::size_t>(h);
}
