/*
 * Tests Field, which holds a value and tells its observers when it is written. In the default
 * mode, set notifies only when the new value differs from the stored one by ==, while modify
 * always notifies. Notify::everyWrite notifies on every set and modify. Observers read the new
 * value during notification and may unobserve themselves from inside it.
 */
#include "kit/Field.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace spanwell {
namespace {

TEST(Field, OnChangeStoresAnEqualValueSilently) {
    Field<std::string> field("a");
    int calls = 0;
    field.observe([&] { ++calls; });
    field.set("a");
    EXPECT_EQ(calls, 0);
    field.set("b");
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(field.get(), "b");
}

TEST(Field, NaNNeverEqualsTheStoredValue) {
    // NaN compares unequal even to itself, so setting NaN over NaN counts as a change.
    Field<double> field(NAN);
    int calls = 0;
    field.observe([&] { ++calls; });
    field.set(NAN);
    EXPECT_EQ(calls, 1);
}

TEST(Field, EveryWriteNotifiesEvenForAnEqualValue) {
    Field<std::vector<int>, Notify::everyWrite> field(std::vector<int>{1});
    int calls = 0;
    field.observe([&] { ++calls; });
    // The value is equal, but everyWrite notifies anyway; the modify below adds the second call.
    field.set({1});
    field.modify([](std::vector<int>& v) { v.push_back(2); });
    EXPECT_EQ(calls, 2);
    EXPECT_EQ(field.get(), (std::vector<int>{1, 2}));
}

TEST(Field, InPlaceChangeOfAnOnChangeFieldNotifies) {
    Field<std::vector<int>> field;
    int calls = 0;
    field.observe([&] { ++calls; });
    // modify notifies in the default mode as well, without any comparison being made.
    field.modify([](std::vector<int>& v) { v.push_back(1); });
    EXPECT_EQ(calls, 1);
}

TEST(Field, ObserversSeeTheNewValueAndMayLeaveWhileBeingTold) {
    Field<int> field(0);
    std::vector<int> seen;
    ObserverId first = 0;
    // The lambda captures first by reference, so it reads the id that observe returns and stores
    // there.
    first = field.observe([&] {
        seen.push_back(field.get());
        field.unobserve(first);
    });
    field.observe([&] { seen.push_back(field.get() * 10); });
    field.set(1);
    field.set(2);
    // set(1) notifies both observers (1 and 1 * 10), and the first one leaves; set(2) reaches only
    // the second, giving 20.
    EXPECT_EQ(seen, (std::vector<int>{1, 10, 20}));
}

}  // namespace
}  // namespace spanwell
