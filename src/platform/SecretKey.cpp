/*
 * Keeps key bytes in one heap buffer and overwrites them before that memory is released. Text
 * comes in through withUtf8, which lends its UTF-8 bytes to a callback and then wipes them;
 * matching against text takes the same path. A move hands the buffer over and leaves the source
 * empty, so the bytes have one owner.
 */
#include "platform/SecretKey.h"

#include <QByteArray>
#include <cstring>
#include <openssl/crypto.h>
#include <openssl/sha.h>

namespace {

// Converts to UTF-8 and hands the bytes to use; the temporary buffer is wiped afterwards.
template <typename Use> auto withUtf8(const QString& text, Use use) {
    QByteArray utf8 = text.toUtf8();
    // The result is taken before the wipe, so use must not return anything that points into the
    // buffer.
    auto result = use(utf8.constData(), int(utf8.size()));
    if (!utf8.isEmpty())
        OPENSSL_cleanse(utf8.data(), size_t(utf8.size()));
    return result;
}

} // namespace

SecretKey::SecretKey(const QString& text) {
    *this = withUtf8(text, [](const char* bytes, int size) { return SecretKey(bytes, size); });
}

SecretKey::SecretKey(const char* bytes, int size) {
    if (size <= 0)
        return;
    m_bytes = std::make_unique<char[]>(size_t(size));
    std::memcpy(m_bytes.get(), bytes, size_t(size));
    m_size = size;
}

SecretKey::~SecretKey() {
    clear();
}

SecretKey::SecretKey(SecretKey&& other) noexcept : m_bytes(std::move(other.m_bytes)), m_size(other.m_size) {
    // Moving nulls the pointer but not the int; without this the source would report a size with
    // no bytes behind it.
    other.m_size = 0;
}

SecretKey& SecretKey::operator=(SecretKey&& other) noexcept {
    if (this != &other) {
        clear();
        m_bytes = std::move(other.m_bytes);
        m_size = other.m_size;
        other.m_size = 0;
    }
    return *this;
}

SecretKey SecretKey::fromEntry(const QString& entry) {
    return SecretKey(entry.trimmed());
}

void SecretKey::clear() {
    // The wipe needs both the buffer and m_size, so it comes before either is reset.
    if (m_bytes)
        OPENSSL_cleanse(m_bytes.get(), size_t(m_size));
    m_bytes.reset();
    m_size = 0;
}

bool SecretKey::matches(const QString& text) const {
    return withUtf8(text, [this](const char* bytes, int size) { return matchesBytes(bytes, size); });
}

bool SecretKey::matches(const SecretKey& other) const {
    return matchesBytes(other.data(), other.size());
}

bool SecretKey::matchesBytes(const char* bytes, int size) const {
    // Comparing digests hides the length as well as the position of the first difference.
    unsigned char mine[SHA256_DIGEST_LENGTH];
    unsigned char theirs[SHA256_DIGEST_LENGTH];
    SHA256(reinterpret_cast<const unsigned char*>(data()), size_t(m_size), mine);
    SHA256(reinterpret_cast<const unsigned char*>(bytes), size_t(size), theirs);
    const bool same = CRYPTO_memcmp(mine, theirs, sizeof mine) == 0;
    OPENSSL_cleanse(mine, sizeof mine);
    OPENSSL_cleanse(theirs, sizeof theirs);
    return same;
}
