// Short ways to make the events the tests talk about.
#pragma once

#include "events/TimerEvent.h"

#include <initializer_list>

namespace lumora::testing {

// Builds a TimerEvent through chained calls, starting from a complete event: Normal mode, every
// day, house 0, unit 1, On, in effect all year. The setters change the held event in place and
// return the builder, and the conversion at the end hands out a copy, so a chain can be assigned
// straight to a list slot.
struct EventBuilder {
    TimerEvent event;

    EventBuilder()
    {
        event.setMode(EventMode::Normal);
        event.setDays(kEveryDay);
        event.setHouse(0);
        event.setUnits(unitBit(1));
        event.setFunction(cp290fn::On);
        AuxWord aux;
        aux.setMonths(kAllYear);
        event.setAux(aux);
    }
    EventBuilder& mode(EventMode m)
    {
        event.setMode(m);
        return *this;
    }
    EventBuilder& days(std::uint8_t d)
    {
        event.setDays(d);
        return *this;
    }
    EventBuilder& at(int h, int m)
    {
        event.setHour(static_cast<std::uint8_t>(h));
        event.setMinute(static_cast<std::uint8_t>(m));
        return *this;
    }
    EventBuilder& house(char letter)
    {
        // Houses are stored from zero, so 'A' gives 0 and 'C' gives 2. Pass a capital letter;
        // there is no range check here.
        event.setHouse(letter - 'A');
        return *this;
    }
    EventBuilder& units(std::initializer_list<int> list)
    {
        // The mask starts empty, so the list replaces the default unit 1 instead of adding to it.
        UnitMask mask = 0;
        for (int u : list)
            mask |= unitBit(u);
        event.setUnits(mask);
        return *this;
    }
    EventBuilder& function(int fn, int level = 0)
    {
        event.setFunction(fn, level);
        return *this;
    }
    template <typename Change>
    EventBuilder& aux(Change change)
    {
        // Reading the current word first keeps what earlier calls put there: freeze() after
        // months() leaves the months alone.
        AuxWord a = event.aux();
        change(a);
        event.setAux(a);
        return *this;
    }
    EventBuilder& months(std::uint16_t m)
    {
        return aux([m](AuxWord& a) { a.setMonths(m); });
    }
    EventBuilder& sun(SunMode mode, int steps = 0)
    {
        return aux([=](AuxWord& a) {
            a.setSunMode(mode);
            a.setOffsetSteps(steps);
        });
    }
    EventBuilder& freeze()
    {
        return aux([](AuxWord& a) { a.setFreeze(true); });
    }
    EventBuilder& vacation()
    {
        return aux([](AuxWord& a) { a.setVacation(true); });
    }
    EventBuilder& userConds(std::uint8_t c)
    {
        return aux([c](AuxWord& a) { a.setUserConds(c); });
    }
    EventBuilder& disabled()
    {
        return aux([](AuxWord& a) { a.setDisabled(true); });
    }
    operator TimerEvent() const { return event; }
};

}  // namespace lumora::testing
