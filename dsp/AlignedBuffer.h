/*
 * Owns a heap array of T that is allocated with 16-byte alignment and zero-filled by every
 * allocate. It is move-only, so only one object ever frees a given allocation. A moved-from
 * buffer, or one given a count of 0, holds null with size 0.
 */
#pragma once

#include <algorithm>
#include <cstddef>
#include <new>

namespace vlk::dsp
{

// Zero-filled, 16-byte aligned heap array. Filters allocate these once at
// construction so the per-sample paths read aligned, contiguous windows.
template <typename T>
class AlignedBuffer
{
public:
    AlignedBuffer() = default;
    explicit AlignedBuffer (std::size_t count) { allocate (count); }
    ~AlignedBuffer() { release(); }

    AlignedBuffer (const AlignedBuffer&) = delete;
    AlignedBuffer& operator= (const AlignedBuffer&) = delete;

    AlignedBuffer (AlignedBuffer&& other) noexcept :
        data_ (other.data_), size_ (other.size_)
    {
        other.data_ = nullptr;
        other.size_ = 0;
    }

    AlignedBuffer& operator= (AlignedBuffer&& other) noexcept
    {
        // The self-check stops release() from freeing the very array that is about to be taken
        // over.
        if (this != &other)
        {
            release();
            data_ = other.data_;
            size_ = other.size_;
            other.data_ = nullptr;
            other.size_ = 0;
        }
        return *this;
    }

    // Frees any earlier array first, so older contents and pointers from data() become invalid; a
    // count of 0 leaves the buffer empty.
    void allocate (std::size_t count)
    {
        release();
        if (count == 0)
            return;
        // The aligned operator new must be paired with the aligned operator delete in release,
        // using the same alignment.
        data_ = static_cast<T*> (::operator new (count * sizeof (T), std::align_val_t (alignment)));
        size_ = count;
        clear();
    }

    void clear() noexcept { std::fill (data_, data_ + size_, T {}); }

    T* data() noexcept { return data_; }
    const T* data() const noexcept { return data_; }
    std::size_t size() const noexcept { return size_; }
    T& operator[] (std::size_t i) noexcept { return data_[i]; }
    const T& operator[] (std::size_t i) const noexcept { return data_[i]; }

    static constexpr std::size_t alignment = 16;

private:
    void release() noexcept
    {
        if (data_ != nullptr)
            ::operator delete (data_, std::align_val_t (alignment));
        data_ = nullptr;
        size_ = 0;
    }

    T* data_ = nullptr;
    std::size_t size_ = 0;
};

} // namespace vlk::dsp
