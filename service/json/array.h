#pragma once
// The JSON array: a persistent vector of values, held as a shallow tree of chunks.
//
// Elements live in leaves of up to kLeafSize values; branches of up to kBranchSize
// children carry the running element counts, so an index finds its leaf in a few steps
// whatever the length. Copying an Array is O(1) (one reference), and a change copies only
// the leaf and the branches on the way to it: every other chunk stays shared with the
// array it was made from. Nodes are changed in place only while nothing else holds them,
// so building an array with push_back costs what building a vector costs.
//
// Read access (size, operator[], iteration in order) is what std::vector offers; the
// iterators are random access but read-only.

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <iterator>
#include <span>
#include <vector>

namespace json {

class Value;

namespace detail {

inline constexpr unsigned kLeafBits = 6;
inline constexpr unsigned kBranchBits = 6;
inline constexpr std::size_t kLeafSize = std::size_t(1) << kLeafBits;
inline constexpr std::size_t kBranchSize = std::size_t(1) << kBranchBits;

struct ArrayNode {
    std::atomic<std::uint32_t> refs{1};
    std::atomic<std::uint32_t> weak{1};   // Array::Weak handles, plus one while refs > 0
    std::uint16_t count = 0;      // values in a leaf, children in a branch
    std::uint16_t capacity = 0;   // slots allocated (leaves are allocated to fit)
    std::uint8_t height = 0;      // 0 for a leaf
    bool dense = false;           // a branch whose children but the last are full
    std::uint8_t shift = 0;       // a branch's full child holds 1 << shift values
    bool uniform = false;         // dense all the way down (a leaf always is)
    std::size_t size = 0;         // values in the whole subtree
};

struct ArrayLeaf : ArrayNode {
    Value *items() { return reinterpret_cast<Value *>(this + 1); }
    const Value *items() const { return reinterpret_cast<const Value *>(this + 1); }
};

struct ArrayBranch : ArrayNode {
    std::size_t ends[kBranchSize];   // ends[k]: values in children 0..k
    ArrayNode *kids[kBranchSize];
};

inline void retain(const ArrayNode *n)
{
    if (n)
        const_cast<ArrayNode *>(n)->refs.fetch_add(1, std::memory_order_relaxed);
}
void destroy(ArrayNode *n);
inline void release(const ArrayNode *n)
{
    if (n && const_cast<ArrayNode *>(n)->refs.fetch_sub(1, std::memory_order_acq_rel) == 1)
        destroy(const_cast<ArrayNode *>(n));
}

// The child of `b` holding value i; i becomes the position inside that child.
unsigned searchChild(const ArrayBranch *b, std::size_t i);
inline unsigned childFor(const ArrayBranch *b, std::size_t &i)
{
    // Built or appended arrays have full children, where the index itself says which
    // child; after edits in the middle the counts are searched.
    const unsigned shift = b->shift;
    if (b->dense) {
        const std::size_t k = i >> shift;
        i &= (std::size_t(1) << shift) - 1u;
        return unsigned(k);
    }
    const std::size_t guess = i >> shift;
    unsigned k = guess < b->count ? unsigned(guess) : b->count - 1u;
    if (b->ends[k] <= i || (k > 0 && b->ends[k - 1] > i))
        k = searchChild(b, i);
    if (k > 0)
        i -= b->ends[k - 1];
    return k;
}

// The leaf holding value i of the tree rooted at n; i becomes the position in the leaf.
inline const ArrayLeaf *leafFor(const ArrayNode *n, std::size_t &i)
{
    if (n->uniform) {
        // Every chunk on the way is full: the index's bits are the path.
        for (unsigned s = n->shift; s >= kLeafBits; s -= kBranchBits)
            n = static_cast<const ArrayBranch *>(n)->kids[(i >> s) & (kBranchSize - 1)];
        i &= kLeafSize - 1;
        return static_cast<const ArrayLeaf *>(n);
    }
    while (n->height) {
        const auto *b = static_cast<const ArrayBranch *>(n);
        n = b->kids[childFor(b, i)];
    }
    return static_cast<const ArrayLeaf *>(n);
}

} // namespace detail

class Array {
public:
    using value_type = Value;
    using size_type = std::size_t;
    using difference_type = std::ptrdiff_t;
    using reference = const Value &;
    using const_reference = const Value &;
    using pointer = const Value *;
    using const_pointer = const Value *;

    class const_iterator {
    public:
        using iterator_category = std::random_access_iterator_tag;
        using iterator_concept = std::random_access_iterator_tag;
        using value_type = Value;
        using difference_type = std::ptrdiff_t;
        using reference = const Value &;
        using pointer = const Value *;

        const_iterator() = default;
        reference operator*() const { return *m_cur; }
        pointer operator->() const { return m_cur; }
        reference operator[](difference_type n) const { return *(*this + n); }
        const_iterator &operator++();
        const_iterator operator++(int)
        {
            const_iterator old = *this;
            ++*this;
            return old;
        }
        const_iterator &operator--();
        const_iterator operator--(int)
        {
            const_iterator old = *this;
            --*this;
            return old;
        }
        const_iterator &operator+=(difference_type n);
        const_iterator &operator-=(difference_type n) { return *this += -n; }
        friend const_iterator operator+(const_iterator it, difference_type n) { return it += n; }
        friend const_iterator operator+(difference_type n, const_iterator it) { return it += n; }
        friend const_iterator operator-(const_iterator it, difference_type n) { return it -= n; }
        friend difference_type operator-(const const_iterator &a, const const_iterator &b)
        {
            return difference_type(a.m_pos) - difference_type(b.m_pos);
        }
        friend bool operator==(const const_iterator &a, const const_iterator &b) { return a.m_pos == b.m_pos; }
        friend auto operator<=>(const const_iterator &a, const const_iterator &b) { return a.m_pos <=> b.m_pos; }
        // Position in the array.
        std::size_t index() const { return m_pos; }

    private:
        friend class Array;
        const_iterator(const detail::ArrayNode *root, std::size_t pos) : m_root(root), m_pos(pos) { seek(); }
        void seek();   // finds the leaf holding m_pos (none past the end)

        const detail::ArrayNode *m_root = nullptr;
        std::size_t m_pos = 0;
        const Value *m_cur = nullptr;     // the value at m_pos
        const Value *m_first = nullptr;   // its leaf's values
        const Value *m_last = nullptr;
    };
    using iterator = const_iterator;

    Array() noexcept = default;
    Array(std::initializer_list<Value> values);
    template<std::input_iterator It, std::sentinel_for<It> End>
    Array(It first, End last)
    {
        if constexpr (std::sized_sentinel_for<End, It>)
            reserve(std::size_t(last - first));
        for (; first != last; ++first)
            push_back(*first);
    }
    // An array of these values, which are moved from; the chunks are filled whole.
    static Array adopt(std::span<Value> values);
    Array(const Array &other) noexcept : m_root(other.m_root) { detail::retain(m_root); }
    Array(Array &&other) noexcept : m_root(other.m_root) { other.m_root = nullptr; }
    Array &operator=(const Array &other) noexcept
    {
        detail::retain(other.m_root);
        detail::release(m_root);
        m_root = other.m_root;
        return *this;
    }
    Array &operator=(Array &&other) noexcept
    {
        if (this != &other) {
            detail::release(m_root);
            m_root = other.m_root;
            other.m_root = nullptr;
        }
        return *this;
    }
    ~Array() { detail::release(m_root); }

    std::size_t size() const { return m_root ? m_root->size : 0; }
    bool empty() const { return size() == 0; }
    const Value &operator[](std::size_t i) const;   // i < size()
    const Value &at(std::size_t i) const;           // throws std::out_of_range past the end
    const Value &front() const { return (*this)[0]; }
    const Value &back() const { return (*this)[size() - 1]; }
    const_iterator begin() const { return const_iterator(m_root, 0); }
    const_iterator end() const { return const_iterator(m_root, size()); }
    const_iterator cbegin() const { return begin(); }
    const_iterator cend() const { return end(); }

    // Building. Each copies the chunks it changes only while another array shares them.
    void reserve(std::size_t n);   // a hint for a short array's first leaf
    void push_back(Value v);
    template<typename... Args>
    void emplace_back(Args &&...args);
    void pop_back() { erase(size() - 1, 1); }
    void set(std::size_t i, Value v);   // i < size()
    // Removes `removed` values from `at` and puts `inserted` there.
    void splice(std::size_t at, std::size_t removed, std::span<const Value> inserted);
    void insert(std::size_t at, Value v);
    void erase(std::size_t at, std::size_t count = 1) { splice(at, count, {}); }
    void clear()
    {
        detail::release(m_root);
        m_root = nullptr;
    }

    // Deep equality; chunks that both arrays hold at the same place are not walked.
    friend bool operator==(const Array &a, const Array &b);

    // The tree's root: two arrays with the same (non-null) root hold the same values.
    const void *storage() const { return m_root; }

    // A reference that does not keep the values alive: lock() gives the array while
    // someone else still holds it, else an empty one. An array with weak references
    // is never changed in place.
    class Weak {
    public:
        Weak() noexcept = default;
        explicit Weak(const Array &a) noexcept;
        Weak(const Weak &other) noexcept;
        Weak &operator=(const Weak &other) noexcept;
        ~Weak();
        Array lock() const;
        bool expired() const;

    private:
        void drop();
        detail::ArrayNode *m_node = nullptr;
    };

    // Stretches that two arrays hold in the same chunks: a[fromA + k] and b[fromB + k]
    // are the same stored value for k < count. Found from the roots down, so arrays that
    // differ in a few places cost in proportion to those places, not to their length.
    // In increasing order in both arrays, not overlapping.
    struct Run {
        std::size_t fromA, fromB, count;
    };
    static std::vector<Run> sharedRuns(const Array &a, const Array &b);

private:
    friend class Value;
    void ensureRoot();   // an empty leaf, so that a stored empty array has an identity

    detail::ArrayNode *m_root = nullptr;
};

} // namespace json
