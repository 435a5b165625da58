// A parameter command made of two plain functions, so that each particle class can list its
// parameters as a table instead of one class per parameter.
#ifndef ZORV_PARTICLECOMMAND_H
#define ZORV_PARTICLECOMMAND_H

#include "ZorvStringInterface.h"

namespace Zorv {

/// `T` must name `StringInterface` as a base: the dictionary hands commands that part.
template <class T> class ParticleParamCommand : public ParamCommand {
public:
    typedef String (*Getter)(const T&);
    typedef void (*Setter)(T&, const String&);

    ParticleParamCommand(Getter getter, Setter setter) : mGetter(getter), mSetter(setter) {}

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

} // namespace Zorv

#endif
