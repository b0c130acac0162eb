// In-memory index tags: record numbers sorted by key, ties in physical order.
// A tag is built the first time it is used.  Records appended later wait until
// the next use and are then added in one step; the order is held in chunks so
// that adding or moving one record costs the same at a million lines as at a
// thousand.
#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <limits>
#include <unordered_map>

#include "tables/dbf_internal.h"

namespace tables {

namespace {
// Set once by the program before tables are opened.
TextCollator g_collator;

// Counters for every table at once: g_builds grows with each whole build and g_checks with each
// time a suspect tag is compared against its file; tagWork returns both as they stand.
std::atomic<uint64_t> g_builds{0};
std::atomic<uint64_t> g_checks{0};

// assign lays the order out in chunks of 2048 entries, the last one shorter; insert splits a chunk
// once it reaches 4096, into 2048 and the rest.
constexpr size_t kChunk = 2048;  // entries per chunk when the order is laid out; split at twice that
}  // namespace

int builtinHungarianCompare(std::string_view a, std::string_view b);  // collation.cpp

void setTextCollator(TextCollator collator) { g_collator = std::move(collator); }

TagWork tagWork() { return {g_builds.load(), g_checks.load()}; }

// Gives a negative, zero or positive result, as less expects; an empty g_collator falls back to
// builtinHungarianCompare.
static int collate(std::string_view a, std::string_view b) {
    return g_collator ? g_collator(a, b) : builtinHungarianCompare(a, b);
}

// ---------------------------------------------------------------- the chunked order

uint32_t TagOrder::operator[](size_t position) const {
    // starts_ holds each chunk's first position in ascending order, so the chunk holding position
    // is the one before the first start above it. Example: starts {0, 2048, 4096} and position
    // 2050 give chunk 1, entry 2.
    size_t c = static_cast<size_t>(std::upper_bound(starts_.begin(), starts_.end(), position) - starts_.begin()) - 1;
    return chunks_[c][position - starts_[c]];
}

// Every edit of a TagOrder reaches its chunks_, starts_ and size_ directly and ends with restart,
// so that starts_ and size_ agree with the chunks again. No chunk is left empty, since chunkFor
// and partitionPoint read each chunk's back().
struct TagOrderEditor {
    // Entries of starts_ before from must already be right; they are kept, and the rest are
    // counted on from there. from may equal the chunk count (after the last chunk was erased), in
    // which case only size_ is set.
    static void restart(TagOrder& o, size_t from) {
        o.starts_.resize(o.chunks_.size());
        size_t at = from == 0 ? 0 : o.starts_[from - 1] + o.chunks_[from - 1].size();
        for (size_t c = from; c < o.chunks_.size(); ++c) {
            o.starts_[c] = at;
            at += o.chunks_[c].size();
        }
        o.size_ = at;
    }

    // Example: 5000 entries become chunks of 2048, 2048 and 904; an empty list leaves no chunks
    // and size 0.
    static void assign(TagOrder& o, const std::vector<uint32_t>& flat) {
        o.chunks_.clear();
        for (size_t at = 0; at < flat.size(); at += kChunk) {
            auto first = flat.begin() + static_cast<std::ptrdiff_t>(at);
            o.chunks_.emplace_back(first, first + static_cast<std::ptrdiff_t>(std::min(kChunk, flat.size() - at)));
        }
        restart(o, 0);
    }

    static std::vector<uint32_t> flatten(const TagOrder& o) {
        std::vector<uint32_t> flat;
        flat.reserve(o.size_);
        for (auto& chunk : o.chunks_) flat.insert(flat.end(), chunk.begin(), chunk.end());
        return flat;
    }

    // The first chunk whose last entry is not before recno (the last chunk when none).
    template <typename Less>
    static size_t chunkFor(const TagOrder& o, uint32_t recno, Less less) {
        auto it = std::partition_point(o.chunks_.begin(), o.chunks_.end(),
                                       [&](const std::vector<uint32_t>& chunk) { return less(chunk.back(), recno); });
        size_t c = static_cast<size_t>(it - o.chunks_.begin());
        return c == o.chunks_.size() && c > 0 ? c - 1 : c;
    }

    template <typename Less>
    static void insert(TagOrder& o, uint32_t recno, Less less) {
        if (o.chunks_.empty()) {
            o.chunks_.push_back({recno});
            restart(o, 0);
            return;
        }
        size_t c = chunkFor(o, recno, less);
        auto& chunk = o.chunks_[c];
        chunk.insert(std::upper_bound(chunk.begin(), chunk.end(), recno, less), recno);
        if (chunk.size() >= 2 * kChunk) {
            std::vector<uint32_t> upper(chunk.begin() + kChunk, chunk.end());
            chunk.resize(kChunk);
            o.chunks_.insert(o.chunks_.begin() + static_cast<std::ptrdiff_t>(c) + 1, std::move(upper));
        }
        restart(o, c);
    }

    // The position of recno; o.size() when it is not there.
    template <typename Less>
    static size_t find(const TagOrder& o, uint32_t recno, Less less) {
        // An empty order has size 0, so 0 already means not there.
        if (o.chunks_.empty()) return 0;
        size_t c = chunkFor(o, recno, less);
        auto& chunk = o.chunks_[c];
        auto it = std::lower_bound(chunk.begin(), chunk.end(), recno, less);
        if (it != chunk.end() && *it == recno) return o.starts_[c] + static_cast<size_t>(it - chunk.begin());
        // Keys that no longer sort as they were stored: look everywhere.
        for (size_t k = 0; k < o.chunks_.size(); ++k) {
            auto any = std::find(o.chunks_[k].begin(), o.chunks_[k].end(), recno);
            if (any != o.chunks_[k].end()) return o.starts_[k] + static_cast<size_t>(any - o.chunks_[k].begin());
        }
        return o.size_;
    }

    template <typename Less>
    static void erase(TagOrder& o, uint32_t recno, Less less) {
        size_t p = find(o, recno, less);
        if (p >= o.size_) return;
        size_t c = static_cast<size_t>(std::upper_bound(o.starts_.begin(), o.starts_.end(), p) - o.starts_.begin()) - 1;
        auto& chunk = o.chunks_[c];
        chunk.erase(chunk.begin() + static_cast<std::ptrdiff_t>(p - o.starts_[c]));
        if (chunk.empty()) o.chunks_.erase(o.chunks_.begin() + static_cast<std::ptrdiff_t>(c));
        restart(o, std::min(c, o.chunks_.size()));
    }

    // Position of the first entry for which before(entry) is false; before
    // holds for a leading run of the order.
    template <typename Before>
    static size_t partitionPoint(const TagOrder& o, Before before) {
        // Chunks are tested first by their last entry, then one binary search runs inside the
        // first chunk that fails; when every entry holds, the result is the size.
        auto it = std::partition_point(o.chunks_.begin(), o.chunks_.end(),
                                       [&](const std::vector<uint32_t>& chunk) { return before(chunk.back()); });
        if (it == o.chunks_.end()) return o.size_;
        size_t c = static_cast<size_t>(it - o.chunks_.begin());
        return o.starts_[c] + static_cast<size_t>(std::partition_point(it->begin(), it->end(), before) - it->begin());
    }
};

// ---------------------------------------------------------------- tags

Tag::Tag(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
Tag::~Tag() = default;

const TagDef& Tag::def() const { return impl_->def; }

const TagOrder& Tag::order() {
    // ensure comes first, so the order returned holds records appended since, and a suspect tag is
    // checked or rebuilt before use.
    impl_->ensure();
    return impl_->order;
}

// The quick path skips leading blanks, takes an optional '-', then at most 18 digits, which keeps
// v within int64. Example: "   -42" reads 42 to the field's end and returns -42, while "  12.5"
// stops at '.' and goes through decodeField. Blank and null values both sort first as minus
// infinity.
double Tag::Impl::numberKey(const char* rec, uint32_t recno) const {
    const auto& l = *table->layout;
    int f = fields[0];
    std::string_view bytes(rec + l.offsets[f], static_cast<size_t>(l.fields[f].length));
    // Whole numbers are read in place; anything else goes the long way.
    size_t p = bytes.find_first_not_of(' ');
    if (p == std::string_view::npos) return -std::numeric_limits<double>::infinity();  // blank
    bool negative = bytes[p] == '-';
    size_t q = p + negative;
    const size_t digits = q;
    int64_t v = 0;
    while (q < bytes.size() && q - digits < 18 && static_cast<unsigned>(bytes[q] - '0') < 10u) v = v * 10 + (bytes[q++] - '0');
    if (q == bytes.size() && q > digits) return static_cast<double>(negative ? -v : v);
    Value value;
    try {
        value = decodeField(l.fields[f], bytes, *l.codec);
    } catch (const NumberOutOfRange&) {
        throw TableError(numberOutOfRangeText(table->path, recno, l.fields[f], bytes));
    }
    return value.isNull() ? -std::numeric_limits<double>::infinity() : value.asDouble();
}

// Each field is trimmed of trailing blanks and decoded to UTF-8 before the keys are joined.
std::string Tag::Impl::textKey(const char* rec) const {
    const auto& l = *table->layout;
    std::string key;
    for (int f : fields) key += l.codec->decode(trimRight(std::string_view(rec + l.offsets[f], l.fields[f].length)));
    return key;
}

// The + 1 skips the record's first byte (the deletion mark); the offsets count from the first
// field.
void Tag::Impl::extract(uint32_t recno) { extract(recno, table->recordPtr(recno) + 1); }

// The key arrays grow to at least recno + 1 and by half again, so records added one by one do not
// resize each time. A Bytes key is the fields' raw bytes one after another, width bytes in all.
void Tag::Impl::extract(uint32_t recno, const char* rec) {
    const auto& l = *table->layout;
    switch (kind) {
    case Kind::Bytes: {
        size_t need = (static_cast<size_t>(recno) + 1) * width;
        if (byteKeys.size() < need) byteKeys.resize(std::max(need, byteKeys.size() * 3 / 2));
        char* out = byteKeys.data() + static_cast<size_t>(recno) * width;
        for (int f : fields) {
            size_t len = static_cast<size_t>(l.fields[f].length);
            std::memcpy(out, rec + l.offsets[f], len);
            out += len;
        }
        break;
    }
    case Kind::Number:
        if (numberKeys.size() <= recno) numberKeys.resize(std::max<size_t>(recno + 1, numberKeys.size() * 3 / 2));
        numberKeys[recno] = numberKey(rec, recno);
        break;
    case Kind::Collated:
        if (textKeys.size() <= recno) textKeys.resize(std::max<size_t>(recno + 1, textKeys.size() * 3 / 2));
        textKeys[recno] = textKey(rec);
        break;
    }
}

// Equal keys are ordered by record number. This makes the order strict and total, keeps ties in
// physical order, and lets find reach an exact record by lower_bound.
bool Tag::Impl::less(uint32_t a, uint32_t b) const {
    int c = 0;
    switch (kind) {
    case Kind::Bytes:
        c = std::memcmp(byteKeys.data() + static_cast<size_t>(a) * width,
                        byteKeys.data() + static_cast<size_t>(b) * width, width);
        break;
    case Kind::Number: c = numberKeys[a] < numberKeys[b] ? -1 : numberKeys[a] > numberKeys[b] ? 1 : 0; break;
    case Kind::Collated: c = collate(textKeys[a], textKeys[b]); break;
    }
    return c != 0 ? c < 0 : a < b;
}

// Field names become indexes and width becomes the sum of their lengths. A collated definition
// gives Collated, a single N or F field gives Number, and anything else gives Bytes; a key of
// several fields may hold only C fields.
void Tag::Impl::prepare() {
    const auto& l = *table->layout;
    fields.clear();
    width = 0;
    for (auto& name : def.fields) {
        int f = l.find(name);
        if (f < 0) throw TableError("Az index mezője nem található: " + name + " (" + table->path.string() + ")");
        fields.push_back(f);
        width += static_cast<size_t>(l.fields[f].length);
    }
    const char t = l.fields[fields[0]].type;
    if (def.collated) kind = Kind::Collated;
    else if (fields.size() == 1 && (t == 'N' || t == 'F')) kind = Kind::Number;
    else kind = Kind::Bytes;
    for (int f : fields)
        if (fields.size() > 1 && l.fields[f].type != 'C')
            throw TableError("Összetett index csak karakteres mezőkből állhat: " + def.name);
}

// A table that shrank below what the tag covers, or keys no longer matching the file, force a
// whole build; otherwise only the records appended since are added.
void Tag::Impl::ensure() {
    const uint32_t n = table->recordCount;
    if (built && suspect) {
        // Looked at first: what changes after this look is told by the file.
        table->noteOutsideChanges();
        suspect = false;
        ++g_checks;
        if (covered > n || !keysMatchFile()) built = false;
    }
    if (!built || covered > n) {
        build();
        return;
    }
    if (covered < n) addRange(covered, n);
}

// Keys are read piece by piece from the file and then sorted. Collated tags always take std::sort,
// since sortByDistinctKeys handles only Bytes and Number keys. suspect is cleared because the keys
// now come from the file.
void Tag::Impl::build() {
    ++g_builds;
    uint32_t n = table->recordCount;
    byteKeys.clear();
    numberKeys.clear();
    textKeys.clear();
    if (kind == Kind::Bytes) byteKeys.resize(static_cast<size_t>(n) * width);
    if (kind == Kind::Number) numberKeys.resize(n);
    if (kind == Kind::Collated) textKeys.resize(n);
    const size_t length = static_cast<size_t>(table->layout->recordLength);
    table->forEachPiece(0, n, [&](const char* records, uint32_t first, uint32_t end) {
        for (uint32_t r = first; r < end; ++r) extract(r, records + (r - first) * length + 1);
        return true;
    });
    std::vector<uint32_t> sorted;
    if (kind == Kind::Collated || !sortByDistinctKeys(n, sorted)) {
        sorted.resize(n);
        for (uint32_t r = 0; r < n; ++r) sorted[r] = r;
        std::sort(sorted.begin(), sorted.end(), [this](uint32_t a, uint32_t b) { return less(a, b); });
    }
    TagOrderEditor::assign(order, sorted);
    covered = n;
    built = true;
    suspect = false;
}

// Whether the keys held for records [0, covered) are still those of the file.
bool Tag::Impl::keysMatchFile() const {
    // Number keys are compared bit for bit, so a key that reads the same in value but differs in
    // bits also counts as changed.
    const auto& l = *table->layout;
    auto matches = [&](uint32_t r, const char* rec) {
        switch (kind) {
        case Kind::Bytes: {
            const char* key = byteKeys.data() + static_cast<size_t>(r) * width;
            for (int f : fields) {
                size_t len = static_cast<size_t>(l.fields[f].length);
                if (std::memcmp(key, rec + l.offsets[f], len) != 0) return false;
                key += len;
            }
            return true;
        }
        case Kind::Number: {
            double now = numberKey(rec, r);
            return std::memcmp(&now, &numberKeys[r], sizeof now) == 0;
        }
        case Kind::Collated:
            return textKey(rec) == textKeys[r];
        }
        return true;
    };
    const size_t length = static_cast<size_t>(l.recordLength);
    bool same = true;
    table->forEachPiece(0, covered, [&](const char* records, uint32_t first, uint32_t end) {
        for (uint32_t r = first; same && r < end; ++r) same = matches(r, records + (r - first) * length + 1);
        return same;  // the first key that differs ends the reading
    });
    return same;
}

// Journals repeat few keys (accounts, jobs, partners) over many lines: the
// distinct keys are sorted once and the records dealt into them in physical
// order, which keeps ties in physical order.  False when the keys are mostly
// distinct, where a plain sort is as good.
bool Tag::Impl::sortByDistinctKeys(uint32_t n, std::vector<uint32_t>& sorted) {
    // Reached only for Bytes and Number tags. A record's key id is the order in which its key was
    // first met. The byte keys viewed here stay in place because byteKeys is not resized during
    // the loop.
    std::vector<uint32_t> keyOf(n);
    std::vector<uint32_t> firstRecord;  // a record holding each distinct key
    // Example: for 1000 records, more than 266 distinct keys ends the attempt.
    const size_t limit = n / 4 + 16;
    if (kind == Kind::Bytes) {
        std::unordered_map<std::string_view, uint32_t> ids;
        ids.reserve(1024);
        for (uint32_t r = 0; r < n; ++r) {
            std::string_view key(byteKeys.data() + static_cast<size_t>(r) * width, width);
            auto [it, inserted] = ids.try_emplace(key, static_cast<uint32_t>(firstRecord.size()));
            if (inserted) {
                firstRecord.push_back(r);
                if (firstRecord.size() > limit) return false;
            }
            keyOf[r] = it->second;
        }
    } else {
        std::unordered_map<double, uint32_t> ids;
        ids.reserve(1024);
        for (uint32_t r = 0; r < n; ++r) {
            auto [it, inserted] = ids.try_emplace(numberKeys[r], static_cast<uint32_t>(firstRecord.size()));
            if (inserted) {
                firstRecord.push_back(r);
                if (firstRecord.size() > limit) return false;
            }
            keyOf[r] = it->second;
        }
    }
    // Rank of each distinct key, then a counting sort of the records by rank.
    std::vector<uint32_t> byKey(firstRecord.size());
    // Example: keys B, A, B for records 0, 1, 2 give ids B=0 and A=1, so byKey is [1, 0] and ranks
    // are A=0 and B=1; the counts become starts [0, 1, 3], and the records are dealt into [1, 0,
    // 2].
    for (uint32_t i = 0; i < byKey.size(); ++i) byKey[i] = i;
    std::sort(byKey.begin(), byKey.end(), [&](uint32_t a, uint32_t b) { return less(firstRecord[a], firstRecord[b]); });
    std::vector<uint32_t> start(byKey.size() + 1, 0);
    std::vector<uint32_t> rank(byKey.size());
    for (uint32_t i = 0; i < byKey.size(); ++i) rank[byKey[i]] = i;
    for (uint32_t r = 0; r < n; ++r) ++start[rank[keyOf[r]] + 1];
    for (size_t i = 1; i < start.size(); ++i) start[i] += start[i - 1];
    sorted.resize(n);
    for (uint32_t r = 0; r < n; ++r) sorted[start[rank[keyOf[r]]]++] = r;
    return true;
}

// Adds records [from, to) that the tag does not hold yet: one by one when
// they are few, by one merge when they are many.
void Tag::Impl::addRange(uint32_t from, uint32_t to) {
    // Keys are extracted before any comparison, since less reads the stored keys.
    for (uint32_t r = from; r < to; ++r) extract(r);
    covered = to;
    auto cmp = [this](uint32_t a, uint32_t b) { return less(a, b); };
    const size_t count = to - from;
    // Example: with 10000 entries held, 700 new records (700 × 16 = 11200) are merged in, while
    // 500 (8000) are inserted one by one. The held order is already sorted by the same less, so
    // one merge keeps it sorted.
    if (count > 64 && count * 16 > order.size()) {
        std::vector<uint32_t> added(count);
        for (uint32_t r = from; r < to; ++r) added[r - from] = r;
        std::sort(added.begin(), added.end(), cmp);
        std::vector<uint32_t> held = TagOrderEditor::flatten(order);
        std::vector<uint32_t> merged;
        merged.reserve(held.size() + added.size());
        std::merge(held.begin(), held.end(), added.begin(), added.end(), std::back_inserter(merged), cmp);
        TagOrderEditor::assign(order, merged);
        return;
    }
    for (uint32_t r = from; r < to; ++r) TagOrderEditor::insert(order, r, cmp);
}

// The key of recno must already be extracted.
void Tag::Impl::insert(uint32_t recno) {
    TagOrderEditor::insert(order, recno, [this](uint32_t a, uint32_t b) { return less(a, b); });
}

void Tag::Impl::removeEntry(uint32_t recno) {
    // Records the tag does not hold yet have no entry to remove.
    if (!built || recno >= covered) return;  // not held yet
    TagOrderEditor::erase(order, recno, [this](uint32_t a, uint32_t b) { return less(a, b); });
}

// This must run while the stored key is still the old one, since the entry is found by that key;
// afterChange then extracts the new key and inserts the entry again.
void Tag::Impl::beforeChange(uint32_t recno) { removeEntry(recno); }

void Tag::Impl::afterChange(uint32_t recno) {
    if (!built || recno >= covered) return;  // taken in at the next use
    extract(recno);
    insert(recno);
}

// built stays set, so with covered at 0 the next ensure takes in every record through addRange.
void Tag::Impl::cleared() {
    TagOrderEditor::assign(order, {});
    byteKeys.clear();
    numberKeys.clear();
    textKeys.clear();
    covered = 0;
    suspect = false;
}

size_t Tag::lowerBound(std::string_view utf8Key) {
    impl_->ensure();
    auto& o = impl_->order;
    // Collated tags compare the stored UTF-8 keys directly, and Number tags search with the key's
    // numeric value.
    if (impl_->kind == Impl::Kind::Collated)
        return TagOrderEditor::partitionPoint(o, [&](uint32_t r) { return collate(impl_->textKeys[r], utf8Key) < 0; });
    if (impl_->kind == Impl::Kind::Number) {
        Value v(utf8Key);
        return lowerBound(v.asDouble());
    }
    std::string probe;
    // A key the table's code page cannot encode is searched for by its raw UTF-8 bytes.
    if (!impl_->table->layout->codec->tryEncode(utf8Key, probe)) probe = std::string(utf8Key);
    const size_t w = impl_->width;
    // A probe shorter than the width finds the first key it begins: stored "AB  " compares greater
    // than the probe "AB", so it does not count as before it.
    return TagOrderEditor::partitionPoint(o, [&](uint32_t r) {
        std::string_view key(impl_->byteKeys.data() + static_cast<size_t>(r) * w, w);
        return key.compare(probe) < 0;
    });
}

size_t Tag::lowerBound(double numberKey) {
    impl_->ensure();
    // A tag that is not numeric is searched with the number's text.
    if (impl_->kind != Impl::Kind::Number) return lowerBound(std::string_view(Value(numberKey).asText()));
    return TagOrderEditor::partitionPoint(impl_->order, [&](uint32_t r) { return impl_->numberKeys[r] < numberKey; });
}

size_t Tag::positionOf(uint32_t recno) {
    impl_->ensure();
    // Records past covered are not in the order, so they get the order's size as their position.
    if (recno >= impl_->covered) return impl_->order.size();
    return TagOrderEditor::find(impl_->order, recno, [this](uint32_t a, uint32_t b) { return impl_->less(a, b); });
}

std::string Tag::keyText(uint32_t recno) const {
    impl_->ensure();
    // A record the tag does not cover gives an empty string.
    if (recno >= impl_->covered) return {};
    switch (impl_->kind) {
    case Impl::Kind::Bytes:
        return impl_->table->layout->codec->decode(
            trimRight(std::string_view(impl_->byteKeys.data() + static_cast<size_t>(recno) * impl_->width, impl_->width)));
    case Impl::Kind::Number: return Value(impl_->numberKeys[recno]).asText();
    case Impl::Kind::Collated: return impl_->textKeys[recno];
    }
    return {};
}

// ---------------------------------------------------------------- Table's tag list

KeptTags::KeptTags(std::unique_ptr<Data> data) : data_(std::move(data)) {}
KeptTags::~KeptTags() = default;
const std::filesystem::path& KeptTags::path() const { return data_->path; }

void Table::addTag(const TagDef& def) { addTags({def}); }

void Table::addTags(const std::vector<TagDef>& defs) { addTags(defs, nullptr); }

void Table::addTags(const std::vector<TagDef>& defs, std::unique_ptr<KeptTags> kept) {
    Impl& t = *impl_;
    // Kept tags serve only the same file, not shortened since.
    KeptTags::Data* from = kept ? kept->data_.get() : nullptr;
    // A kept tag is reused only for the same path, device and inode, and only if the record count
    // has not fallen below what was seen. When the file is otherwise unchanged, its keys are
    // trusted as they are.
    if (from && (from->path != t.path || from->seen.device != t.seen.device || from->seen.inode != t.seen.inode ||
                 from->seen.count > t.recordCount))
        from = nullptr;
    const bool unchanged = from && from->seen.sameAs(t.seen);
    std::vector<std::unique_ptr<Tag::Impl>> made;
    for (const TagDef& def : defs) {
        auto impl = std::make_unique<Tag::Impl>();
        impl->def = def;
        impl->table = &t;
        impl->prepare();
        if (from) {
            for (auto& k : from->tags) {
                // A reused Impl is moved out of the kept list, leaving a null there, so each kept
                // tag serves at most one definition. It must match in name, ignoring case, and in
                // collated flag, fields, kind and width.
                if (!k || !k->built || upperAscii(k->def.name) != upperAscii(def.name) || k->def.collated != def.collated ||
                    k->fields != impl->fields || k->kind != impl->kind || k->width != impl->width ||
                    k->covered > t.recordCount)
                    continue;
                k->table = &t;
                k->def = def;
                // A tag kept from a file that changed since is marked suspect, so its first use
                // compares its keys against the file.
                k->suspect = k->suspect || !unchanged;
                impl = std::move(k);
                break;
            }
        }
        made.push_back(std::move(impl));
    }
    // A new tag replaces an existing tag of the same name, ignoring case, in place; otherwise it
    // is added at the end.
    for (auto& impl : made) {
        std::string name = upperAscii(impl->def.name);
        auto tag = std::make_unique<Tag>(std::move(impl));
        bool replaced = false;
        for (auto& existing : t.tags)
            if (upperAscii(existing->def().name) == name) {
                existing = std::move(tag);
                replaced = true;
                break;
            }
        if (!replaced) t.tags.push_back(std::move(tag));
    }
}

// The tags' data moves into the returned object and the table is left with no tags; each Impl's
// table pointer is reset only when addTags reuses it.
std::unique_ptr<KeptTags> Table::keepTags() {
    auto data = std::make_unique<KeptTags::Data>();
    data->path = impl_->path;
    data->seen = impl_->seen;
    for (auto& tag : impl_->tags) data->tags.push_back(std::move(tag->impl_));
    impl_->tags.clear();
    return std::make_unique<KeptTags>(std::move(data));
}

void Table::dropTags() { impl_->tags.clear(); }

Tag* Table::tag(std::string_view name) {
    // Names are matched ignoring ASCII case, and the first tag that matches wins; nullptr when
    // none does.
    std::string want = upperAscii(name);
    for (auto& t : impl_->tags)
        if (upperAscii(t->def().name) == want) return t.get();
    return nullptr;
}

// The const_cast lets the const check reuse tag, which only reads the tag list.
bool Table::hasTag(std::string_view name) const { return const_cast<Table*>(this)->tag(name) != nullptr; }

}  // namespace tables
