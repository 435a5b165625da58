/**
 * @file ZorvAny.h
 * @brief A copyable, type-erased value.
 */
#ifndef ZORV_ANY_H
#define ZORV_ANY_H

#include "ZorvPrerequisites.h"

#include <memory>
#include <typeinfo>

namespace Zorv {

/**
 * @brief Holds one value of any copyable type, or nothing; copying clones the value.
 *
 * Used for user data on renderables and movable objects, work queue request and
 * response data and render system data. `any_cast` throws `InvalidParametersException`
 * when the held type differs from the requested one.
 */
class ZORV_EXPORT Any {
public:
    Any() = default;
    template <typename V> Any(const V& value) : mContent(new Holder<V>(value)) {}
    Any(const Any& other) : mContent(other.mContent ? other.mContent->clone() : nullptr) {}
    Any(Any&& other) noexcept = default;
    ~Any() = default;

    Any& operator=(const Any& rhs) {
        Any(rhs).swap(*this);
        return *this;
    }
    Any& operator=(Any&& rhs) noexcept = default;
    template <typename V> Any& operator=(const V& rhs) {
        Any(rhs).swap(*this);
        return *this;
    }

    Any& swap(Any& rhs) noexcept {
        mContent.swap(rhs.mContent);
        return *this;
    }

    bool isEmpty() const { return !mContent; }
    bool has_value() const { return static_cast<bool>(mContent); }
    const std::type_info& getType() const { return mContent ? mContent->getType() : typeid(void); }
    /// Empties the value.
    void destroy() { mContent.reset(); }

    /// The held value; throws `InvalidParametersException` when it is not a `V`.
    template <typename V> const V& get() const {
        const V* v = getPtr<V>();
        if (!v) throwBadCast(getType(), typeid(V));
        return *v;
    }
    /// The held value, or null when empty or not a `V`.
    template <typename V> const V* getPtr() const {
        if (mContent && mContent->getType() == typeid(V)) return &static_cast<Holder<V>*>(mContent.get())->held;
        return nullptr;
    }
    template <typename V> V* getPtr() {
        if (mContent && mContent->getType() == typeid(V)) return &static_cast<Holder<V>*>(mContent.get())->held;
        return nullptr;
    }

private:
    struct Placeholder {
        virtual ~Placeholder() = default;
        virtual const std::type_info& getType() const = 0;
        virtual Placeholder* clone() const = 0;
    };
    template <typename V> struct Holder : Placeholder {
        explicit Holder(const V& v) : held(v) {}
        const std::type_info& getType() const override { return typeid(V); }
        Placeholder* clone() const override { return new Holder(held); }
        V held;
    };

    [[noreturn]] static void throwBadCast(const std::type_info& from, const std::type_info& to);

    std::unique_ptr<Placeholder> mContent;
};

/// The value held by `operand`; throws `InvalidParametersException` on a type mismatch.
template <typename V> V any_cast(const Any& operand) { return operand.get<V>(); }
/// A pointer to the value, or null on a type mismatch.
template <typename V> const V* any_cast(const Any* operand) { return operand ? operand->getPtr<V>() : nullptr; }

} // namespace Zorv

#endif
