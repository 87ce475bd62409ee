#include "config/GlobalCommand.h"
#include "config/GlobalRegistrator.h"
#include "config/GlobalValue.h"
#include "config/GlobalVar.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

namespace {

const StorageGroup kGroup{"registry test"};

GlobalRegistrator& Registry()
{
  return GlobalRegistrator::Instance();
}

struct ValueCase {
  const char* label;
  GlobalValue value;
  GlobalValue::Type type;
  double number;
  const char* text;
  bool asBool;
};

TEST(GlobalValue, ConstructionAndReadingRules)
{
  const ValueCase cases[] = {
    {"empty", GlobalValue(), GlobalValue::kNone, 0, "", false},
    {"true", GlobalValue(true), GlobalValue::kNumber, 1, "1", true},
    {"integer", GlobalValue(9326), GlobalValue::kNumber, 9326, "9326", true},
    {"%g of a large number", GlobalValue(1234567.0), GlobalValue::kNumber, 1234567, "1.23457e+06", true},
    {"fraction", GlobalValue(0.5f), GlobalValue::kNumber, 0.5, "0.5", true},
    {"text one reads true", GlobalValue("1"), GlobalValue::kText, 1, "1", true},
    {"one billionth reads false", GlobalValue("0.000000001"), GlobalValue::kText, 1e-9, "0.000000001", false},
    {"number then letters", GlobalValue("12abc"), GlobalValue::kText, 12, "12abc", true},
    {"no number", GlobalValue("abc"), GlobalValue::kText, 0, "abc", false},
    {"wide text", GlobalValue(L"2\u00e9"), GlobalValue::kText, 2, "2\xC3\xA9", true},
  };
  for (const ValueCase& c : cases) {
    SCOPED_TRACE(c.label);
    EXPECT_EQ(c.value.GetType(), c.type);
    EXPECT_DOUBLE_EQ(c.value.AsDouble(), c.number);
    EXPECT_EQ(c.value.AsString(), c.text);
    EXPECT_EQ(c.value.AsBool(), c.asBool);
  }
  EXPECT_EQ(GlobalValue(L"\u00e9").AsWString(), L"\u00e9");
}

TEST(GlobalValue, IntegerReadingSaturatesInsteadOfOverflowing)
{
  EXPECT_EQ(GlobalValue("1e300").AsInt(), INT_MAX);
  EXPECT_EQ(GlobalValue("-1e300").AsInt64(), LLONG_MIN);
  EXPECT_EQ(GlobalValue("nan").AsInt(), 0);
  EXPECT_EQ(GlobalValue(-2.7).AsInt(), -2);
}

TEST(GlobalRegistry, ReferenceBeforeDefinitionTakesTheDefaultLater)
{
  GlobalVar reference("reg.lateDefinition");
  EXPECT_EQ(reference.GetValue().GetType(), GlobalValue::kNone);
  EXPECT_FALSE(Registry().IsDefined("reg.lateDefinition"));
  {
    GlobalVar definition("reg.lateDefinition", 42, &kGroup);
    EXPECT_EQ(reference.GetInt(), 42);
    EXPECT_TRUE(Registry().InGroup("reg.lateDefinition", &kGroup));
    GlobalVar laterReference("reg.lateDefinition");
    EXPECT_EQ(laterReference.GetInt(), 42);
  }
  // The definition's module is gone: the name is no longer defined, the reference keeps its value.
  EXPECT_FALSE(Registry().IsDefined("reg.lateDefinition"));
  EXPECT_EQ(reference.GetInt(), 42);
}

TEST(GlobalRegistry, ChangeIsVisibleThroughEveryObjectWithOneCallbackPerChange)
{
  std::vector<std::string> seen;
  GlobalVar definition("reg.shared", false, &kGroup,
                       [&](const std::string& name, const GlobalValue& value) { seen.push_back(name + "=" + value.AsString()); });
  GlobalVar first("reg.shared");
  GlobalVar second("reg.shared");

  first.Set(7);
  EXPECT_EQ(definition.GetInt(), 7);
  EXPECT_EQ(second.GetInt(), 7);
  EXPECT_EQ(Registry().GetValue("reg.shared").AsInt(), 7);

  definition.Set("text");
  EXPECT_EQ(first.GetString(), "text");
  EXPECT_EQ(second.GetValue().GetType(), GlobalValue::kText);
  EXPECT_EQ(seen, (std::vector<std::string>{"reg.shared=7", "reg.shared=text"}));
}

TEST(GlobalRegistry, UnknownNameGivesTheEmptyValue)
{
  const GlobalValue value = Registry().GetValue("reg.nobody");
  EXPECT_EQ(value.GetType(), GlobalValue::kNone);
  EXPECT_EQ(value.AsDouble(), 0);
}

void CountCall(const GlobalCommandCall&, void* counter)
{
  ++*static_cast<int*>(counter);
}

TEST(GlobalRegistry, VariableAndCommandCannotShareAName)
{
  const CommandFilter filter{"test"};
  int calls = 0;
  {
    GlobalCommand command("reg.clash", &CountCall, &calls, &filter);
    testing::internal::CaptureStdout();
    GlobalVar refused("reg.clash", 1, &kGroup);
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "GlobalRegistrator:285\tcan't register global var with same name as command: reg.clash\n");
    EXPECT_FALSE(refused.IsBound());
    EXPECT_FALSE(Registry().IsDefined("reg.clash"));
    EXPECT_TRUE(Registry().ExecuteCommand({"reg.clash", {}, "reg.clash"}));
    EXPECT_EQ(calls, 1);
  }
  GlobalVar variable("reg.clash", 1, &kGroup);
  testing::internal::CaptureStdout();
  GlobalCommand refused("reg.clash", &CountCall, &calls, &filter);
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            "GlobalRegistrator:292\tcan't register global command with same name as var: reg.clash\n");
  EXPECT_FALSE(Registry().ExecuteCommand({"reg.clash", {}, "reg.clash"}));
  EXPECT_EQ(calls, 1);
}

TEST(GlobalRegistry, CommandItemsRunInOrderAndForeignFiltersAreIgnored)
{
  const CommandFilter filter{"test"};
  const CommandFilter otherFilter{"other"};
  std::vector<int> order;
  auto record = [](const GlobalCommandCall& call, void* sink) {
    static_cast<std::vector<int>*>(sink)->push_back(std::stoi(call.words.at(0)));
  };
  GlobalCommand first("reg.cmd", record, &order, &filter);
  GlobalCommand second("reg.cmd", record, &order, &filter);
  GlobalCommand foreign("reg.cmd", record, &order, &otherFilter);
  EXPECT_TRUE(Registry().ExecuteCommand({"reg.cmd", {"5"}, "reg.cmd 5"}));
  EXPECT_EQ(order, (std::vector<int>{5, 5}));

  testing::internal::CaptureStdout();
  first.Register("reg.cmd", record, &order, &filter);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "GlobalCommand:39\tglobal command already registered: reg.cmd\n");
}

}  // namespace
