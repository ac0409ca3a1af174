/*
 * Drives a CommandBarsObject mostly as an Automation caller would: arguments go in as VARIANTs,
 * results come back through out parameters and each HRESULT is checked. Bars are added to the
 * collection, a bar hands out its controls collection, and buttons are added to that. The checks
 * then cross over to the C++ side (Find, Bars, Controls, FindButton) to confirm that both views
 * show the same state. Objects reached by two routes are compared by their IUnknown, since
 * pointers to different interfaces of one object need not be equal.
 */
#include "command_bars_object.h"

#include <gtest/gtest.h>

#include <string>

#include "string_property.h"

namespace {

// The arguments the add-in passes to CommandBars.Add: a name, msoBarTop as VT_I4, MenuBar
// omitted and Temporary true as VT_I2.
HRESULT AddBar(CommandBarsObject* bars, const std::string& name, CommandBar** bar) {
  // The Variant temporaries live until the whole return expression has been evaluated, so the
  // references taken through Get() stay valid during the call.
  return bars->Add(*Variant::String(name).Get(), *Variant::Long(msoBarTop).Get(),
                   *Variant::Missing().Get(), *Variant::ShortBool(true).Get(), bar);
}

// Controls.Add as the add-in calls it: a button, Id, Parameter and Before omitted, temporary.
HRESULT AddButton(CommandBarControls* controls, CommandBarControl** control,
                  const Variant& before = Variant::Missing()) {
  // A caller that gives no `before` gets a temporary that lasts until its own full expression
  // ends, which is long enough for this call.
  return controls->Add(*Variant::Long(msoControlButton).Get(), *Variant::Missing().Get(),
                       *Variant::Missing().Get(), *before.Get(), *Variant::ShortBool(true).Get(),
                       control);
}

std::string NameOf(CommandBar* bar) {
  // The getter hands over a BSTR that the caller must free, so the text is copied into a
  // std::string before SysFreeString.
  BSTR name = nullptr;
  EXPECT_EQ(bar->get_Name(&name), S_OK);
  std::string text = StringOf(name);
  SysFreeString(name);
  return text;
}

// The identity of an object: its IUnknown.
IUnknown* Identity(IUnknown* object) {
  // The ComPtr gives its reference back on return, so the result is a borrowed pointer. Use it for
  // comparison only, while the caller still holds the object. `object` must not be null.
  ComPtr<IUnknown> unknown;
  EXPECT_EQ(object->QueryInterface(IUnknown::iid, unknown.PutVoid()), S_OK);
  return unknown.Get();
}

class CommandBarsObjectTest : public ::testing::Test {
 protected:
  // GoogleTest builds a new fixture for each test, so every test starts with its own collection
  // and can rely on exact counts and positions.
  ComPtr<CommandBarsObject> bars_ = CommandBarsObject::Create();
};

TEST_F(CommandBarsObjectTest, AddsABarAsTheAddinAsksForIt) {
  ComPtr<CommandBar> bar;
  ASSERT_EQ(AddBar(bars_.Get(), "CorvaneAddin", bar.Put()), S_OK);
  ASSERT_TRUE(bar);
  EXPECT_EQ(NameOf(bar.Get()), "CorvaneAddin");
  // Starts at a value other than the expected one, so a getter that succeeds without writing
  // anything fails the check. `visible` below is preset for the same reason.
  MsoBarPosition position = msoBarLeft;
  EXPECT_EQ(bar->get_Position(&position), S_OK);
  EXPECT_EQ(position, msoBarTop);
  VARIANT_BOOL visible = VARIANT_TRUE;
  EXPECT_EQ(bar->get_Visible(&visible), S_OK);
  EXPECT_EQ(visible, VARIANT_FALSE) << "a new bar is hidden until made visible";
  EXPECT_EQ(bar->put_Visible(VARIANT_TRUE), S_OK);
  EXPECT_EQ(bar->get_Visible(&visible), S_OK);
  EXPECT_EQ(visible, VARIANT_TRUE);

  // The name was added as "CorvaneAddin"; finding it in lower case shows that the lookup ignores
  // case.
  const ComPtr<CommandBarObject> found = bars_->Find("corvaneaddin");
  ASSERT_TRUE(found);
  EXPECT_EQ(Identity(found.Get()), Identity(bar.Get()));
  EXPECT_TRUE(found->Temporary());
  EXPECT_TRUE(found->Visible());
  int count = 0;
  EXPECT_EQ(bars_->get_Count(&count), S_OK);
  EXPECT_EQ(count, 1);
}

TEST_F(CommandBarsObjectTest, ItemFindsBarsByPositionOrName) {
  ComPtr<CommandBar> first;
  ComPtr<CommandBar> second;
  ASSERT_EQ(AddBar(bars_.Get(), "First", first.Put()), S_OK);
  ASSERT_EQ(AddBar(bars_.Get(), "Second", second.Put()), S_OK);

  // Positions count from 1: with two bars, 1 and 2 are found while 0 and 3 are bad indexes. A
  // short works as well as a long, and an omitted index has an error code of its own. The expected
  // pointers are borrowed from `first` and `second`, which outlive the table.
  const struct {
    Variant index;
    HRESULT result;
    CommandBar* expected;
  } cases[] = {
      {Variant::Long(1), S_OK, first.Get()},
      {Variant::Short(2), S_OK, second.Get()},
      {Variant::String("SECOND"), S_OK, second.Get()},
      {Variant::Long(0), DISP_E_BADINDEX, nullptr},
      {Variant::Long(3), DISP_E_BADINDEX, nullptr},
      {Variant::String("Third"), DISP_E_BADINDEX, nullptr},
      {Variant::Missing(), DISP_E_PARAMNOTFOUND, nullptr},
  };
  for (const auto& c : cases) {
    ComPtr<CommandBar> item;
    EXPECT_EQ(bars_->get_Item(*c.index.Get(), item.Put()), c.result);
    // A failed lookup must leave `item` empty. Identity calls through its argument, so null is
    // handled here on both sides.
    EXPECT_EQ(item ? Identity(item.Get()) : nullptr,
              c.expected != nullptr ? Identity(c.expected) : nullptr);
  }
}

TEST_F(CommandBarsObjectTest, RefusesWhatItCannotAdd) {
  ComPtr<CommandBar> existing;
  ASSERT_EQ(AddBar(bars_.Get(), "CorvaneAddin", existing.Put()), S_OK);
  // Each row spoils one argument and keeps the others acceptable, so the result can be put down to
  // that argument. The name in use differs from the existing one in case only, so uniqueness
  // ignores case just as lookup does.
  const struct {
    const char* what;
    Variant name;
    Variant position;
    Variant menuBar;
    HRESULT result;
  } cases[] = {
      {"a name in use", Variant::String("CORVANEADDIN"), Variant::Long(1), Variant::Missing(),
       E_INVALIDARG},
      {"a position out of range", Variant::String("Other"), Variant::Long(7), Variant::Missing(),
       E_INVALIDARG},
      {"a menu bar", Variant::String("Other"), Variant::Long(1), Variant::Bool(true), E_NOTIMPL},
      {"a name that is no string", Variant::Dispatch(nullptr), Variant::Long(1), Variant::Missing(),
       DISP_E_TYPEMISMATCH},
  };
  for (const auto& c : cases) {
    // Holds no reference of its own, so overwriting it leaks nothing. Being non-null at first, it
    // passes the null check only if the failing Add writes to it.
    CommandBar* bar = existing.Get();  // must be cleared
    EXPECT_EQ(bars_->Add(*c.name.Get(), *c.position.Get(), *c.menuBar.Get(),
                         *Variant::Missing().Get(), &bar),
              c.result)
        << c.what;
    EXPECT_EQ(bar, nullptr) << c.what;
  }
  // Only the bar added at the start is left; a refused Add must not leave a half-made bar behind.
  EXPECT_EQ(bars_->Bars().size(), 1u);
}

TEST_F(CommandBarsObjectTest, NamesBarsAddedWithoutAName) {
  // The first bar stays in the collection after the loop's own reference is gone, so the second
  // unnamed bar gets the next number. The omitted Position comes out as msoBarTop and the omitted
  // Temporary as false.
  for (const char* expected : {"Custom 1", "Custom 2"}) {
    ComPtr<CommandBar> bar;
    ASSERT_EQ(bars_->Add(*Variant::Missing().Get(), *Variant::Missing().Get(),
                         *Variant::Missing().Get(), *Variant::Missing().Get(), bar.Put()),
              S_OK);
    EXPECT_EQ(NameOf(bar.Get()), expected);
    MsoBarPosition position = msoBarLeft;
    bar->get_Position(&position);
    EXPECT_EQ(position, msoBarTop);
    EXPECT_FALSE(bars_->Find(expected)->Temporary());
  }
}

TEST_F(CommandBarsObjectTest, AddsButtonsInOrderOrBeforeAGivenOne) {
  ComPtr<CommandBar> bar;
  ASSERT_EQ(AddBar(bars_.Get(), "CorvaneAddin", bar.Put()), S_OK);
  ComPtr<CommandBarControls> controls;
  ASSERT_EQ(bar->get_Controls(controls.Put()), S_OK);
  ComPtr<CommandBarControls> again;
  ASSERT_EQ(bar->get_Controls(again.Put()), S_OK);
  // Asking twice must give the same collection object, not a new one for each call.
  EXPECT_EQ(Identity(controls.Get()), Identity(again.Get()));

  // Named for their final places, not for the order of creation. Two appends give [second, third];
  // adding before position 1 then gives [first, second, third].
  ComPtr<CommandBarControl> second;
  ComPtr<CommandBarControl> third;
  ComPtr<CommandBarControl> first;
  ASSERT_EQ(AddButton(controls.Get(), second.Put()), S_OK);
  ASSERT_EQ(AddButton(controls.Get(), third.Put()), S_OK);
  ASSERT_EQ(AddButton(controls.Get(), first.Put(), Variant::Long(1)), S_OK);

  int count = 0;
  EXPECT_EQ(controls->get_Count(&count), S_OK);
  EXPECT_EQ(count, 3);
  const CommandBarControl* expected[] = {first.Get(), second.Get(), third.Get()};
  for (int i = 0; i < 3; ++i) {
    ComPtr<CommandBarControl> item;
    // Item positions count from 1, so i = 0 asks for item 1, which must be `first`.
    ASSERT_EQ(controls->get_Item(*Variant::Long(i + 1).Get(), item.Put()), S_OK);
    EXPECT_EQ(item.Get(), expected[i]);
    ComPtr<CommandBarButton> button;
    EXPECT_EQ(item.As(&button), S_OK) << "every control is a button";
  }
  // Buttons() is indexed from 0, so [0] is the button that get_Item calls 1. It is temporary
  // because AddButton passes true.
  EXPECT_TRUE(bars_->Find("CorvaneAddin")->Controls().Buttons()[0]->Temporary());
}

TEST_F(CommandBarsObjectTest, RefusesControlsItCannotAdd) {
  ComPtr<CommandBar> bar;
  ASSERT_EQ(AddBar(bars_.Get(), "CorvaneAddin", bar.Put()), S_OK);
  ComPtr<CommandBarControls> controls;
  ASSERT_EQ(bar->get_Controls(controls.Put()), S_OK);
  // The bar has no buttons yet, so position 2 lies past the end, and 0 is below the first position
  // whatever the bar holds.
  const struct {
    const char* what;
    Variant type;
    Variant before;
    HRESULT result;
  } cases[] = {
      {"a pop-up", Variant::Long(10), Variant::Missing(), E_INVALIDARG},
      {"before position 0", Variant::Long(1), Variant::Long(0), E_INVALIDARG},
      {"before past the end", Variant::Long(1), Variant::Long(2), E_INVALIDARG},
      {"a type that is no number", Variant::String("button"), Variant::Missing(),
       DISP_E_TYPEMISMATCH},
  };
  for (const auto& c : cases) {
    ComPtr<CommandBarControl> control;
    EXPECT_EQ(controls->Add(*c.type.Get(), *Variant::Missing().Get(), *Variant::Missing().Get(),
                            *c.before.Get(), *Variant::Missing().Get(), control.Put()),
              c.result)
        << c.what;
    EXPECT_FALSE(control) << c.what;
  }
  // Starts at -1 so that the 0 must come from get_Count; it shows that none of the refused calls
  // added a control.
  int count = -1;
  controls->get_Count(&count);
  EXPECT_EQ(count, 0);
}

TEST_F(CommandBarsObjectTest, FindsButtonsByCaption) {
  ComPtr<CommandBar> bar;
  ASSERT_EQ(AddBar(bars_.Get(), "CorvaneAddin", bar.Put()), S_OK);
  ComPtr<CommandBarControls> controls;
  ASSERT_EQ(bar->get_Controls(controls.Put()), S_OK);
  for (const char* caption : {"Train Spam Filter", "Scan for Spam"}) {
    ComPtr<CommandBarControl> control;
    ASSERT_EQ(AddButton(controls.Get(), control.Put()), S_OK);
    ComPtr<CommandBarButton> button;
    ASSERT_EQ(control.As(&button), S_OK);
    // The string is freed right after put_Caption, while the lookups below still need the caption,
    // so the button has to keep the text itself.
    BSTR text = SysAllocString(caption);
    EXPECT_EQ(button->put_Caption(text), S_OK);
    SysFreeString(text);
  }
  const CommandBarControlsObject& found = bars_->Find("CorvaneAddin")->Controls();
  // Captions match without regard to case, but the button keeps the spelling it was given. An
  // unknown caption gives an empty result.
  ASSERT_TRUE(found.FindButton("scan for spam"));
  EXPECT_EQ(found.FindButton("scan for spam")->Caption(), "Scan for Spam");
  EXPECT_FALSE(found.FindButton("Spam Filter Options"));
  ComPtr<CommandBarControl> byCaption;
  EXPECT_EQ(controls->get_Item(*Variant::String("Train Spam Filter").Get(), byCaption.Put()), S_OK);
  // The cast chooses the interface through which the button object is passed on as an IUnknown.
  EXPECT_EQ(Identity(byCaption.Get()),
            Identity(static_cast<CommandBarButton*>(found.FindButton("Train Spam Filter").Get())));
}

TEST_F(CommandBarsObjectTest, CountsReferences) {
  ComPtr<CommandBar> bar;
  ASSERT_EQ(AddBar(bars_.Get(), "CorvaneAddin", bar.Put()), S_OK);
  // The collection's reference and ours.
  EXPECT_EQ(bar->AddRef(), 3u);
  // AddRef and Release return the new count. The pair takes it from 2 to 3 and back, so the
  // references held by the smart pointers stay balanced.
  EXPECT_EQ(bar->Release(), 2u);
  ComPtr<CommandBarControls> controls;
  ASSERT_EQ(bar->get_Controls(controls.Put()), S_OK);
  EXPECT_EQ(controls->AddRef(), 3u);  // the bar's, ours, this one
  EXPECT_EQ(controls->Release(), 2u);
}

}  // namespace
