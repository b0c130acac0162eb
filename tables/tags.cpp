// In-memory index tags: record numbers sorted by key, ties in physical order.
// Appended records wait in a small pending list and are merged in one pass the
// next time the order is read, so a batch of appends costs one merge.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <thread>
#include <unordered_map>

#include "tables/dbf_internal.h"

namespace tables {

namespace {
// Set once by the program before tables are opened.
TextCollator g_collator;
}  // namespace

int builtinHungarianCompare(std::string_view a, std::string_view b);  // collation.cpp

void setTextCollator(TextCollator collator) { g_collator = std::move(collator); }

static int collate(std::string_view a, std::string_view b) {
    return g_collator ? g_collator(a, b) : builtinHungarianCompare(a, b);
}

Tag::Tag(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
Tag::~Tag() = default;

const TagDef& Tag::def() const { return impl_->def; }

const std::vector<uint32_t>& Tag::order() {
    impl_->merge();
    return impl_->order;
}

void Tag::Impl::extract(uint32_t recno) {
    const auto& l = *table->layout;
    const char* rec = table->recordPtr(recno) + 1;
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
    case Kind::Number: {
        if (numberKeys.size() <= recno) numberKeys.resize(std::max<size_t>(recno + 1, numberKeys.size() * 3 / 2));
        int f = fields[0];
        std::string_view bytes(rec + l.offsets[f], static_cast<size_t>(l.fields[f].length));
        // Whole numbers are read in place; anything else goes the long way.
        size_t p = bytes.find_first_not_of(' ');
        bool negative = p != std::string_view::npos && bytes[p] == '-';
        int64_t v = 0;
        size_t q = p == std::string_view::npos ? bytes.size() : p + negative;
        size_t digits = q;
        while (q < bytes.size() && q - digits < 18 && static_cast<unsigned>(bytes[q] - '0') < 10u)
            v = v * 10 + (bytes[q++] - '0');
        if (p == std::string_view::npos) {
            numberKeys[recno] = -std::numeric_limits<double>::infinity();  // blank
        } else if (q == bytes.size() && q > digits) {
            numberKeys[recno] = static_cast<double>(negative ? -v : v);
        } else {
            Value value;
            try {
                value = decodeField(l.fields[f], bytes, *l.codec);
            } catch (const NumberOutOfRange&) {
                throw TableError(numberOutOfRangeText(table->path, recno, l.fields[f], bytes));
            }
            numberKeys[recno] = value.isNull() ? -std::numeric_limits<double>::infinity() : value.asDouble();
        }
        break;
    }
    case Kind::Collated: {
        if (textKeys.size() <= recno) textKeys.resize(std::max<size_t>(recno + 1, textKeys.size() * 3 / 2));
        std::string key;
        for (int f : fields)
            key += l.codec->decode(trimRight(std::string_view(rec + l.offsets[f], l.fields[f].length)));
        textKeys[recno] = std::move(key);
        break;
    }
    }
}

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

void Tag::Impl::build() {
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

    uint32_t n = table->recordCount;
    byteKeys.clear();
    numberKeys.clear();
    textKeys.clear();
    if (kind == Kind::Bytes) byteKeys.resize(static_cast<size_t>(n) * width);
    if (kind == Kind::Number) numberKeys.resize(n);
    if (kind == Kind::Collated) textKeys.resize(n);
    for (uint32_t r = 0; r < n; ++r) {
        if (r + 16 < n) __builtin_prefetch(table->recordPtr(r + 16) + table->layout->offsets[static_cast<size_t>(fields[0])]);
        extract(r);
    }
    pending.clear();
    if (kind != Kind::Collated && sortByDistinctKeys(n)) return;
    order.resize(n);
    for (uint32_t r = 0; r < n; ++r) order[r] = r;
    std::sort(order.begin(), order.end(), [this](uint32_t a, uint32_t b) { return less(a, b); });
}

// Journals repeat few keys (accounts, jobs, partners) over many lines: the
// distinct keys are sorted once and the records dealt into them in physical
// order, which keeps ties in physical order.  False when the keys are mostly
// distinct, where a plain sort is as good.
bool Tag::Impl::sortByDistinctKeys(uint32_t n) {
    std::vector<uint32_t> keyOf(n);
    std::vector<uint32_t> firstRecord;  // a record holding each distinct key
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
    for (uint32_t i = 0; i < byKey.size(); ++i) byKey[i] = i;
    std::sort(byKey.begin(), byKey.end(), [&](uint32_t a, uint32_t b) { return less(firstRecord[a], firstRecord[b]); });
    std::vector<uint32_t> start(byKey.size() + 1, 0);
    std::vector<uint32_t> rank(byKey.size());
    for (uint32_t i = 0; i < byKey.size(); ++i) rank[byKey[i]] = i;
    for (uint32_t r = 0; r < n; ++r) ++start[rank[keyOf[r]] + 1];
    for (size_t i = 1; i < start.size(); ++i) start[i] += start[i - 1];
    order.resize(n);
    for (uint32_t r = 0; r < n; ++r) order[start[rank[keyOf[r]]]++] = r;
    return true;
}

void Tag::Impl::merge() {
    if (pending.empty()) return;
    auto cmp = [this](uint32_t a, uint32_t b) { return less(a, b); };
    std::sort(pending.begin(), pending.end(), cmp);
    if (pending.size() < 16 && order.size() > 4096) {
        for (uint32_t r : pending) order.insert(std::upper_bound(order.begin(), order.end(), r, cmp), r);
    } else {
        std::vector<uint32_t> merged;
        merged.reserve(order.size() + pending.size());
        std::merge(order.begin(), order.end(), pending.begin(), pending.end(), std::back_inserter(merged), cmp);
        order.swap(merged);
    }
    pending.clear();
}

void Tag::Impl::added(uint32_t recno) {
    extract(recno);
    pending.push_back(recno);
}

void Tag::Impl::removeEntry(uint32_t recno) {
    auto p = std::find(pending.begin(), pending.end(), recno);
    if (p != pending.end()) {
        pending.erase(p);
        return;
    }
    auto cmp = [this](uint32_t a, uint32_t b) { return less(a, b); };
    auto it = std::lower_bound(order.begin(), order.end(), recno, cmp);
    if (it != order.end() && *it == recno) {
        order.erase(it);
        return;
    }
    auto any = std::find(order.begin(), order.end(), recno);
    if (any != order.end()) order.erase(any);
}

void Tag::Impl::beforeChange(uint32_t recno) { removeEntry(recno); }

void Tag::Impl::afterChange(uint32_t recno) { added(recno); }

void Tag::Impl::cleared() {
    order.clear();
    pending.clear();
    byteKeys.clear();
    numberKeys.clear();
    textKeys.clear();
}

size_t Tag::lowerBound(std::string_view utf8Key) {
    impl_->merge();
    auto& o = impl_->order;
    if (impl_->kind == Impl::Kind::Collated) {
        return static_cast<size_t>(std::partition_point(o.begin(), o.end(), [&](uint32_t r) {
                                       return collate(impl_->textKeys[r], utf8Key) < 0;
                                   }) - o.begin());
    }
    if (impl_->kind == Impl::Kind::Number) {
        Value v(utf8Key);
        return lowerBound(v.asDouble());
    }
    std::string probe;
    if (!impl_->table->layout->codec->tryEncode(utf8Key, probe)) probe = std::string(utf8Key);
    const size_t w = impl_->width;
    return static_cast<size_t>(std::partition_point(o.begin(), o.end(), [&](uint32_t r) {
                                   std::string_view key(impl_->byteKeys.data() + static_cast<size_t>(r) * w, w);
                                   return key.compare(probe) < 0;
                               }) - o.begin());
}

size_t Tag::lowerBound(double numberKey) {
    impl_->merge();
    auto& o = impl_->order;
    if (impl_->kind != Impl::Kind::Number) return lowerBound(std::string_view(Value(numberKey).asText()));
    return static_cast<size_t>(
        std::partition_point(o.begin(), o.end(), [&](uint32_t r) { return impl_->numberKeys[r] < numberKey; }) -
        o.begin());
}

std::string Tag::keyText(uint32_t recno) const {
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

void Table::addTag(const TagDef& def) { addTags({def}); }

void Table::addTags(const std::vector<TagDef>& defs) {
    std::vector<std::unique_ptr<Tag::Impl>> built(defs.size());
    std::vector<std::thread> workers;
    std::vector<std::exception_ptr> errors(defs.size());
    for (size_t i = 0; i < defs.size(); ++i) {
        built[i] = std::make_unique<Tag::Impl>();
        built[i]->def = defs[i];
        built[i]->table = impl_.get();
        auto build = [&, i] {
            try {
                built[i]->build();
            } catch (...) {
                errors[i] = std::current_exception();
            }
        };
        // The collator of name tags belongs to the program: those are built here.
        if (defs[i].collated || defs.size() == 1) build();
        else workers.emplace_back(build);
    }
    for (auto& w : workers) w.join();
    for (auto& e : errors)
        if (e) std::rethrow_exception(e);
    for (auto& impl : built) {
        std::string name = upperAscii(impl->def.name);
        auto tag = std::make_unique<Tag>(std::move(impl));
        bool replaced = false;
        for (auto& t : impl_->tags)
            if (upperAscii(t->def().name) == name) {
                t = std::move(tag);
                replaced = true;
                break;
            }
        if (!replaced) impl_->tags.push_back(std::move(tag));
    }
}

void Table::dropTags() { impl_->tags.clear(); }

Tag* Table::tag(std::string_view name) {
    std::string want = upperAscii(name);
    for (auto& t : impl_->tags)
        if (upperAscii(t->def().name) == want) return t.get();
    return nullptr;
}

bool Table::hasTag(std::string_view name) const { return const_cast<Table*>(this)->tag(name) != nullptr; }

}  // namespace tables
