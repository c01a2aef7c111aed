// The persistent array's tree: allocation, copy on write, and the edits.
//
// Invariants: every leaf is at the same depth; a branch holds at least one child and
// its `ends` are the running sizes of its children; no node is empty except a lone root
// leaf. Leaves may be less than full (edits split and merge them), which costs a little
// space and never correctness: lookups go by the counts, not by the shape.

#include "service/json/value.h"

#include <algorithm>
#include <new>
#include <stdexcept>
#include <unordered_map>
#include <utility>

namespace json {

namespace detail {

namespace {

ArrayLeaf *asLeaf(ArrayNode *n) { return static_cast<ArrayLeaf *>(n); }
const ArrayLeaf *asLeaf(const ArrayNode *n) { return static_cast<const ArrayLeaf *>(n); }
ArrayBranch *asBranch(ArrayNode *n) { return static_cast<ArrayBranch *>(n); }
const ArrayBranch *asBranch(const ArrayNode *n) { return static_cast<const ArrayBranch *>(n); }

ArrayLeaf *newLeaf(std::size_t capacity)
{
    void *memory = ::operator new(sizeof(ArrayLeaf) + capacity * sizeof(Value));
    auto *leaf = new (memory) ArrayLeaf;
    leaf->uniform = true;
    leaf->capacity = std::uint16_t(capacity);
    return leaf;
}

ArrayBranch *newBranch(std::uint8_t height)
{
    auto *b = new ArrayBranch;
    b->height = height;
    b->shift = std::uint8_t(kLeafBits + kBranchBits * (height - 1u));
    b->capacity = std::uint16_t(kBranchSize);
    return b;
}

// Appends a child (whose reference the branch takes).
void attach(ArrayBranch *b, ArrayNode *child)
{
    b->size += child->size;
    b->ends[b->count] = b->size;
    b->kids[b->count++] = child;
}

// Whether every child but the last holds as many values as its height allows.
void settle(ArrayBranch *b)
{
    const std::size_t full = std::size_t(1) << b->shift;
    b->dense = true;
    for (unsigned k = 0; k + 1u < b->count && b->dense; ++k)
        b->dense = b->kids[k]->size == full;
    b->uniform = b->dense;
    for (unsigned k = 0; k < b->count && b->uniform; ++k)
        b->uniform = b->kids[k]->uniform;
}

// A copy of the node that the caller owns alone; the leaf gets `capacity` slots.
ArrayNode *clone(const ArrayNode *n, std::size_t capacity)
{
    if (n->height == 0) {
        const ArrayLeaf *from = asLeaf(n);
        ArrayLeaf *to = newLeaf(std::max<std::size_t>(capacity, from->count));
        std::uninitialized_copy_n(from->items(), from->count, to->items());
        to->count = from->count;
        to->size = from->count;
        return to;
    }
    const ArrayBranch *from = asBranch(n);
    ArrayBranch *to = newBranch(from->height);
    for (unsigned k = 0; k < from->count; ++k)
        retain(from->kids[k]);
    std::copy_n(from->kids, from->count, to->kids);
    std::copy_n(from->ends, from->count, to->ends);
    to->count = from->count;
    to->size = from->size;
    to->dense = from->dense;
    to->uniform = from->uniform;
    return to;
}

// Makes *slot a node that only the caller holds, copying it when it is shared.
ArrayNode *makeUnique(ArrayNode *&slot)
{
    if (slot->refs.load(std::memory_order_acquire) != 1 || slot->weak.load(std::memory_order_acquire) != 1) {
        ArrayNode *copy = clone(slot, slot->height ? 0 : asLeaf(slot)->capacity);
        release(slot);
        slot = copy;
    }
    return slot;
}

// Leaves for these values, split evenly so that each is at least half full.
void leavesOf(std::span<const Value> values, std::vector<ArrayNode *> &out)
{
    const std::size_t n = values.size();
    if (n == 0)
        return;
    const std::size_t pieces = (n + kLeafSize - 1) / kLeafSize;
    std::size_t from = 0;
    for (std::size_t p = 0; p < pieces; ++p) {
        const std::size_t to = n * (p + 1) / pieces;
        ArrayLeaf *leaf = newLeaf(to - from);
        std::uninitialized_copy(values.begin() + std::ptrdiff_t(from), values.begin() + std::ptrdiff_t(to),
                                leaf->items());
        leaf->count = std::uint16_t(to - from);
        leaf->size = to - from;
        out.push_back(leaf);
        from = to;
    }
}

// Branches of height h over these nodes (of height h - 1, references taken), split evenly.
void branchesOf(const std::vector<ArrayNode *> &nodes, std::uint8_t height, std::vector<ArrayNode *> &out)
{
    const std::size_t n = nodes.size();
    const std::size_t pieces = (n + kBranchSize - 1) / kBranchSize;
    std::size_t from = 0;
    for (std::size_t p = 0; p < pieces; ++p) {
        const std::size_t to = n * (p + 1) / pieces;
        ArrayBranch *b = newBranch(height);
        for (std::size_t k = from; k < to; ++k)
            attach(b, nodes[k]);
        settle(b);
        out.push_back(b);
        from = to;
    }
}

// Joins two neighbours of one height into one node when that fits; takes both references.
ArrayNode *joined(ArrayNode *a, ArrayNode *b)
{
    if (a->height == 0) {
        ArrayLeaf *leaf = newLeaf(a->count + b->count);
        Value *out = std::uninitialized_copy_n(asLeaf(a)->items(), a->count, leaf->items());
        std::uninitialized_copy_n(asLeaf(b)->items(), b->count, out);
        leaf->count = std::uint16_t(a->count + b->count);
        leaf->size = leaf->count;
        release(a);
        release(b);
        return leaf;
    }
    ArrayBranch *branch = newBranch(a->height);
    for (ArrayNode *from : {a, b}) {
        for (unsigned k = 0; k < from->count; ++k) {
            retain(asBranch(from)->kids[k]);
            attach(branch, asBranch(from)->kids[k]);
        }
        release(from);
    }
    settle(branch);
    return branch;
}

std::size_t capacityOf(const ArrayNode *n) { return n->height ? kBranchSize : kLeafSize; }

// Nodes far below capacity next to an edit join a neighbour, so that repeated removals
// do not leave a trail of tiny chunks.
void mergeSmall(std::vector<ArrayNode *> &nodes, std::size_t from, std::size_t to)
{
    from = from > 0 ? from - 1 : 0;
    to = std::min(to + 1, nodes.size());
    for (std::size_t i = from; i + 1 < to && i + 1 < nodes.size();) {
        ArrayNode *a = nodes[i], *b = nodes[i + 1];
        const std::size_t cap = capacityOf(a);
        const bool small = a->count < cap / 4 || b->count < cap / 4;
        if (small && a->count + b->count <= cap) {
            nodes[i] = joined(a, b);
            nodes.erase(nodes.begin() + std::ptrdiff_t(i + 1));
            --to;
            continue;
        }
        ++i;
    }
}

// The nodes (of n's height, in order) that hold n's values with [from, to) replaced by
// `values`. n itself is left as it is; the nodes it shares are retained.
void replaced(const ArrayNode *n, std::size_t from, std::size_t to, std::span<const Value> values,
              std::vector<ArrayNode *> &out)
{
    if (n->height == 0) {
        const Value *items = asLeaf(n)->items();
        const std::size_t total = n->count - (to - from) + values.size();
        if (total <= kLeafSize) {
            if (total == 0)
                return;
            ArrayLeaf *leaf = newLeaf(total);
            Value *p = std::uninitialized_copy_n(items, from, leaf->items());
            p = std::uninitialized_copy(values.begin(), values.end(), p);
            std::uninitialized_copy(items + to, items + n->count, p);
            leaf->count = std::uint16_t(total);
            leaf->size = total;
            out.push_back(leaf);
            return;
        }
        std::vector<Value> all;
        all.reserve(total);
        all.insert(all.end(), items, items + from);
        all.insert(all.end(), values.begin(), values.end());
        all.insert(all.end(), items + to, items + n->count);
        leavesOf(all, out);
        return;
    }

    const ArrayBranch *b = asBranch(n);
    // The children touched: first holds `from` (or is the last, to append), last holds to - 1.
    std::size_t local = from;
    const unsigned first = from < b->size ? childFor(b, local) : b->count - 1u;
    unsigned last = first;
    if (to > from) {
        std::size_t end = to - 1;
        last = childFor(b, end);
    }
    const std::size_t firstStart = first ? b->ends[first - 1] : 0;
    const std::size_t lastStart = last ? b->ends[last - 1] : 0;

    std::vector<ArrayNode *> kids;
    kids.reserve(b->count + 8);
    for (unsigned k = 0; k < first; ++k) {
        retain(b->kids[k]);
        kids.push_back(b->kids[k]);
    }
    const std::size_t editedFrom = kids.size();
    if (first == last) {
        replaced(b->kids[first], from - firstStart, to - firstStart, values, kids);
    } else {
        replaced(b->kids[first], from - firstStart, b->kids[first]->size, values, kids);
        replaced(b->kids[last], 0, to - lastStart, {}, kids);
    }
    const std::size_t editedTo = kids.size();
    for (unsigned k = last + 1; k < b->count; ++k) {
        retain(b->kids[k]);
        kids.push_back(b->kids[k]);
    }
    mergeSmall(kids, editedFrom, editedTo);
    if (!kids.empty())
        branchesOf(kids, b->height, out);
}

} // namespace

unsigned searchChild(const ArrayBranch *b, std::size_t i)
{
    return unsigned(std::upper_bound(b->ends, b->ends + b->count, i) - b->ends);
}

// The node's memory goes once neither an array nor a weak reference names it.
void dropWeak(ArrayNode *n)
{
    if (n->weak.fetch_sub(1, std::memory_order_acq_rel) != 1)
        return;
    if (n->height == 0) {
        ArrayLeaf *leaf = asLeaf(n);
        leaf->~ArrayLeaf();
        ::operator delete(leaf);
    } else {
        delete asBranch(n);
    }
}

void destroy(ArrayNode *n)
{
    if (n->height == 0) {
        ArrayLeaf *leaf = asLeaf(n);
        std::destroy_n(leaf->items(), leaf->count);
        leaf->count = 0;
    } else {
        ArrayBranch *b = asBranch(n);
        for (unsigned k = 0; k < b->count; ++k)
            release(b->kids[k]);
        b->count = 0;
    }
    dropWeak(n);
}

} // namespace detail

using namespace detail;

namespace {

// After a child was appended: the branch stays dense when the child before it is full.
void settleLast(ArrayBranch *b)
{
    const std::size_t full = std::size_t(1) << b->shift;
    b->dense = b->dense && b->kids[b->count - 2]->size == full;
    b->uniform = b->uniform && b->dense && b->kids[b->count - 1]->uniform;
}

// Appends v under the node in *slot (made the caller's alone). Returns a new right
// sibling of the same height when the node was full, else nullptr.
ArrayNode *pushBack(ArrayNode *&slot, Value &&v)
{
    if (slot->height == 0) {
        ArrayLeaf *leaf = asLeaf(slot);
        if (leaf->count == kLeafSize) {
            ArrayLeaf *next = newLeaf(kLeafSize);
            new (next->items()) Value(std::move(v));
            next->count = 1;
            next->size = 1;
            return next;
        }
        makeUnique(slot);
        leaf = asLeaf(slot);
        if (leaf->count == leaf->capacity) {
            // Grows like a vector up to a whole leaf.
            ArrayLeaf *grown = newLeaf(std::min<std::size_t>(kLeafSize, std::max<std::size_t>(4, 2 * leaf->capacity)));
            std::uninitialized_move_n(leaf->items(), leaf->count, grown->items());
            grown->count = leaf->count;
            grown->size = leaf->count;
            release(leaf);
            slot = leaf = grown;
        }
        new (leaf->items() + leaf->count) Value(std::move(v));
        ++leaf->count;
        ++leaf->size;
        return nullptr;
    }
    ArrayBranch *b = asBranch(makeUnique(slot));
    ArrayNode *sibling = pushBack(b->kids[b->count - 1], std::move(v));
    b->uniform = b->uniform && b->kids[b->count - 1]->uniform;
    if (!sibling) {
        ++b->ends[b->count - 1];
        ++b->size;
        return nullptr;
    }
    if (b->count < kBranchSize) {
        attach(b, sibling);
        settleLast(b);
        return nullptr;
    }
    ArrayBranch *next = newBranch(b->height);
    attach(next, sibling);
    next->dense = true;
    next->uniform = sibling->uniform;
    return next;
}

} // namespace

Array::Array(std::initializer_list<Value> values)
{
    reserve(values.size());
    for (const Value &v : values)
        push_back(v);
}

Array Array::adopt(std::span<Value> values)
{
    Array out;
    if (values.empty())
        return out;
    std::vector<ArrayNode *> level;
    level.reserve((values.size() + kLeafSize - 1) / kLeafSize);
    for (std::size_t from = 0; from < values.size(); from += kLeafSize) {
        const std::size_t n = std::min(kLeafSize, values.size() - from);
        ArrayLeaf *leaf = newLeaf(n);
        std::uninitialized_move_n(values.begin() + std::ptrdiff_t(from), n, leaf->items());
        leaf->count = std::uint16_t(n);
        leaf->size = n;
        level.push_back(leaf);
    }
    for (std::uint8_t height = 1; level.size() > 1; ++height) {
        std::vector<ArrayNode *> up;
        up.reserve((level.size() + kBranchSize - 1) / kBranchSize);
        for (std::size_t from = 0; from < level.size(); from += kBranchSize) {
            ArrayBranch *b = newBranch(height);
            for (std::size_t k = from; k < std::min(level.size(), from + kBranchSize); ++k)
                attach(b, level[k]);
            settle(b);
            up.push_back(b);
        }
        level.swap(up);
    }
    out.m_root = level.front();
    return out;
}

const Value &Array::at(std::size_t i) const
{
    if (i >= size())
        throw std::out_of_range("json::Array::at");
    return (*this)[i];
}

void Array::reserve(std::size_t n)
{
    if (!m_root && n > 0)
        m_root = newLeaf(std::min(n, kLeafSize));
}

void Array::ensureRoot()
{
    if (!m_root)
        m_root = newLeaf(0);
}

void Array::push_back(Value v)
{
    if (!m_root)
        m_root = newLeaf(4);
    if (ArrayNode *sibling = pushBack(m_root, std::move(v))) {
        ArrayBranch *root = newBranch(std::uint8_t(m_root->height + 1));
        attach(root, m_root);
        attach(root, sibling);
        settle(root);
        m_root = root;
    }
}

void Array::set(std::size_t i, Value v)
{
    ArrayNode **slot = &m_root;
    for (;;) {
        ArrayNode *n = makeUnique(*slot);
        if (n->height == 0)
            break;
        ArrayBranch *b = asBranch(n);
        slot = &b->kids[childFor(b, i)];
    }
    asLeaf(*slot)->items()[i] = std::move(v);
}

void Array::insert(std::size_t at, Value v)
{
    if (at == size()) {
        push_back(std::move(v));
        return;
    }
    splice(at, 0, std::span<const Value>(&v, 1));
}

void Array::splice(std::size_t at, std::size_t removed, std::span<const Value> inserted)
{
    if (removed == 0 && inserted.empty())
        return;
    if (!m_root) {
        std::vector<ArrayNode *> leaves;
        leavesOf(inserted, leaves);
        std::vector<ArrayNode *> level;
        for (std::uint8_t h = 1; leaves.size() > 1; ++h) {
            level.clear();
            branchesOf(leaves, h, level);
            leaves.swap(level);
        }
        m_root = leaves.empty() ? nullptr : leaves.front();
        return;
    }
    std::vector<ArrayNode *> nodes;
    replaced(m_root, at, at + removed, inserted, nodes);
    std::uint8_t height = m_root->height;
    release(m_root);
    m_root = nullptr;
    std::vector<ArrayNode *> level;
    while (nodes.size() > 1) {
        level.clear();
        branchesOf(nodes, ++height, level);
        nodes.swap(level);
    }
    if (nodes.empty())
        return;
    m_root = nodes.front();
    // A root with one child hands over to the child.
    while (m_root->height && m_root->count == 1) {
        ArrayNode *child = asBranch(m_root)->kids[0];
        retain(child);
        release(m_root);
        m_root = child;
    }
}

void Array::const_iterator::seek()
{
    if (!m_root || m_pos >= m_root->size) {
        m_cur = m_first = m_last = nullptr;
        return;
    }
    std::size_t i = m_pos;
    const ArrayLeaf *n = leafFor(m_root, i);
    m_first = n->items();
    m_last = m_first + n->count;
    m_cur = m_first + i;
}

namespace {

// The leaf holding value i of the tree and i's place in it.
const ArrayLeaf *leafAt(const ArrayNode *n, std::size_t &i)
{
    return leafFor(n, i);
}

} // namespace

Array::Weak::Weak(const Array &a) noexcept : m_node(a.m_root)
{
    if (m_node)
        m_node->weak.fetch_add(1, std::memory_order_relaxed);
}

Array::Weak::Weak(const Weak &other) noexcept : m_node(other.m_node)
{
    if (m_node)
        m_node->weak.fetch_add(1, std::memory_order_relaxed);
}

Array::Weak &Array::Weak::operator=(const Weak &other) noexcept
{
    if (other.m_node)
        other.m_node->weak.fetch_add(1, std::memory_order_relaxed);
    drop();
    m_node = other.m_node;
    return *this;
}

Array::Weak::~Weak() { drop(); }

void Array::Weak::drop()
{
    if (m_node)
        dropWeak(m_node);
    m_node = nullptr;
}

Array Array::Weak::lock() const
{
    Array out;
    if (!m_node)
        return out;
    std::uint32_t refs = m_node->refs.load(std::memory_order_relaxed);
    while (refs != 0) {
        if (m_node->refs.compare_exchange_weak(refs, refs + 1, std::memory_order_acq_rel, std::memory_order_relaxed)) {
            out.m_root = m_node;
            break;
        }
    }
    return out;
}

bool Array::Weak::expired() const
{
    return !m_node || m_node->refs.load(std::memory_order_acquire) == 0;
}

bool operator==(const Array &a, const Array &b)
{
    if (a.size() != b.size())
        return false;
    if (a.m_root == b.m_root || a.empty())
        return true;
    // Leaf by leaf; a stretch held by the same leaf at the same place is equal as it is.
    std::size_t pos = 0;
    const std::size_t n = a.size();
    while (pos < n) {
        std::size_t ia = pos, ib = pos;
        const ArrayLeaf *la = leafAt(a.m_root, ia);
        const ArrayLeaf *lb = leafAt(b.m_root, ib);
        const std::size_t run = std::min(la->count - ia, lb->count - ib);
        if (!(la == lb && ia == ib)) {
            const Value *x = la->items() + ia;
            const Value *y = lb->items() + ib;
            for (std::size_t k = 0; k < run; ++k)
                if (!(x[k] == y[k]))
                    return false;
        }
        pos += run;
    }
    return true;
}

namespace {

struct Placed {
    const ArrayNode *node;
    std::size_t from;   // position of its first value in its array
};

// The children of the given branches, in order.
void expand(std::vector<Placed> &level)
{
    std::vector<Placed> next;
    next.reserve(level.size() * 4);
    for (const Placed &p : level) {
        const ArrayBranch *b = asBranch(p.node);
        for (unsigned k = 0; k < b->count; ++k)
            next.push_back({b->kids[k], p.from + (k ? b->ends[k - 1] : 0)});
    }
    level.swap(next);
}

// Counts how often each node occurs in the level: a node held twice in one array gives
// no single place and is taken apart instead.
std::unordered_map<const ArrayNode *, std::size_t> placesOf(const std::vector<Placed> &level)
{
    std::unordered_map<const ArrayNode *, std::size_t> at;
    at.reserve(level.size());
    for (std::size_t j = 0; j < level.size(); ++j) {
        auto [it, fresh] = at.emplace(level[j].node, j);
        if (!fresh)
            it->second = SIZE_MAX;
    }
    return at;
}

} // namespace

std::vector<Array::Run> Array::sharedRuns(const Array &a, const Array &b)
{
    std::vector<Run> runs;
    if (!a.m_root || !b.m_root)
        return runs;
    if (a.m_root == b.m_root) {
        runs.push_back({0, 0, a.size()});
        return runs;
    }
    // A node has one height, so only nodes of equal height can be the same: the taller
    // tree is opened down to the other's height first, then both go down level by level,
    // opening only the nodes that found no partner.
    std::vector<Placed> inA{{a.m_root, 0}}, inB{{b.m_root, 0}};
    int height = std::min(a.m_root->height, b.m_root->height);
    for (int h = a.m_root->height; h > height; --h)
        expand(inA);
    for (int h = b.m_root->height; h > height; --h)
        expand(inB);
    for (;; --height) {
        const auto whereA = placesOf(inA);
        const auto whereB = placesOf(inB);
        std::vector<bool> matchedB(inB.size(), false);
        std::vector<Placed> restA, restB;
        for (std::size_t i = 0; i < inA.size(); ++i) {
            const Placed &p = inA[i];
            const auto it = whereB.find(p.node);
            if (it != whereB.end() && it->second != SIZE_MAX && whereA.at(p.node) == i) {
                runs.push_back({p.from, inB[it->second].from, p.node->size});
                matchedB[it->second] = true;
            } else {
                restA.push_back(p);
            }
        }
        for (std::size_t j = 0; j < inB.size(); ++j)
            if (!matchedB[j])
                restB.push_back(inB[j]);
        if (height == 0 || restA.empty() || restB.empty())
            break;
        expand(restA);
        expand(restB);
        inA.swap(restA);
        inB.swap(restB);
    }
    // The runs that go forward in both arrays; a reordering is left to the caller to find
    // value by value.
    std::sort(runs.begin(), runs.end(), [](const Run &x, const Run &y) { return x.fromA < y.fromA; });
    std::vector<Run> kept;
    std::size_t endB = 0;
    for (const Run &r : runs) {
        if (r.fromB < endB)
            continue;
        if (!kept.empty() && kept.back().fromA + kept.back().count == r.fromA
            && kept.back().fromB + kept.back().count == r.fromB)
            kept.back().count += r.count;   // neighbours join into one
        else
            kept.push_back(r);
        endB = r.fromB + r.count;
    }
    return kept;
}

} // namespace json
