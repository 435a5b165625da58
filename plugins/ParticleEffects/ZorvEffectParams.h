// Parameter commands of the effects plug-in: each parameter is a pair of plain functions, so an
// emitter or affector lists its parameters as a table.
#ifndef ZORV_EFFECTPARAMS_H
#define ZORV_EFFECTPARAMS_H

#include "ZorvStringConverter.h"
#include "ZorvStringInterface.h"

namespace Zorv {
namespace Effects {

/// `T` names `StringInterface` as a base: the dictionary hands commands that part.
template <class T> class ParamCmd : public ParamCommand {
public:
    typedef String (*Getter)(const T&);
    typedef void (*Setter)(T&, const String&);

    ParamCmd(Getter getter, Setter setter) : mGetter(getter), mSetter(setter) {}
    String doGet(const void* target) const override {
        return mGetter(*static_cast<const T*>(static_cast<const StringInterface*>(target)));
    }
    void doSet(void* target, const String& val) override {
        mSetter(*static_cast<T*>(static_cast<StringInterface*>(target)), val);
    }

private:
    Getter mGetter;
    Setter mSetter;
};

typedef StringConverter SC;

} // namespace Effects
} // namespace Zorv

#endif
