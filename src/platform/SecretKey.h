#pragma once

#include <QString>
#include <memory>

// The library key. There is one holder per connection; the bytes (UTF-8) are wiped when the holder is
// dropped, never shared implicitly, and compared in constant time.
class SecretKey {
public:
    SecretKey() = default;
    explicit SecretKey(const QString& text);
    SecretKey(const char* bytes, int size);
    ~SecretKey();
    SecretKey(SecretKey&& other) noexcept;
    SecretKey& operator=(SecretKey&& other) noexcept;
    SecretKey(const SecretKey&) = delete;
    SecretKey& operator=(const SecretKey&) = delete;

    // The key a typed entry stands for: white space at both ends is not part of it.
    static SecretKey fromEntry(const QString& entry);

    // A second holder with the same bytes, for a connection that must open the same file.
    SecretKey copy() const { return SecretKey(data(), size()); }

    bool isEmpty() const { return m_size == 0; }
    // Never null, so a zero-length key can be bound as empty text rather than as NULL.
    const char* data() const { return m_bytes ? m_bytes.get() : ""; }
    int size() const { return m_size; }

    // Exact comparison, letter case included; the time taken does not depend on where they differ.
    bool matches(const QString& text) const;
    bool matchesEntry(const QString& entry) const { return matches(entry.trimmed()); }
    bool matches(const SecretKey& other) const;

    void clear();

private:
    bool matchesBytes(const char* bytes, int size) const;

    std::unique_ptr<char[]> m_bytes;
    int m_size = 0;
};
