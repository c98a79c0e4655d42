// The keyboard LEDs of the X server (the test runs under Xvfb): lit and put out without locking a key, and given back
// to the keyboard's lock state at the end.
#include "application/feedback_devices.h"

#include <gtest/gtest.h>

#include <X11/XKBlib.h>
#include <X11/Xlib.h>

#include <string>

namespace
{

class x_keyboard
{
public:
    x_keyboard() : display_(XOpenDisplay(nullptr)) {}
    ~x_keyboard()
    {
        if (display_ != nullptr)
        {
            XkbLockModifiers(display_, XkbUseCoreKbd, LockMask, 0);
            XCloseDisplay(display_);
        }
    }
    x_keyboard(x_keyboard const&) = delete;
    x_keyboard& operator=(x_keyboard const&) = delete;

    bool open() const { return display_ != nullptr; }

    struct indicator
    {
        bool lit;
        unsigned flags; // of its map
    };
    indicator named(char const* name) const
    {
        XSync(display_, False);
        int index = 0;
        Bool state = False;
        Bool real = False;
        XkbIndicatorMapRec map{};
        XkbGetNamedIndicator(display_, XInternAtom(display_, name, False), &index, &state, &map, &real);
        return {state == True, map.flags};
    }
    // the lock modifiers in force: Caps Lock is LockMask
    unsigned locked() const
    {
        XkbStateRec state{};
        XkbGetState(display_, XkbUseCoreKbd, &state);
        return state.locked_mods;
    }
    void lock_caps(bool locked)
    {
        XkbLockModifiers(display_, XkbUseCoreKbd, LockMask, locked ? LockMask : 0);
        XSync(display_, False);
    }

private:
    Display* display_;
};

TEST(keyboard_leds, light_without_locking_and_are_given_back)
{
    x_keyboard keyboard;
    ASSERT_TRUE(keyboard.open());
    auto const caps_map = keyboard.named("Caps Lock").flags;
    auto const scroll_map = keyboard.named("Scroll Lock").flags;
    ASSERT_FALSE(keyboard.named("Caps Lock").lit);
    ASSERT_FALSE(keyboard.named("Scroll Lock").lit);

    {
        auto leds = open_keyboard_leds();
        leds->set(keyboard_led::caps_lock, true);
        leds->set(keyboard_led::scroll_lock, true);
        EXPECT_TRUE(keyboard.named("Caps Lock").lit);
        EXPECT_TRUE(keyboard.named("Scroll Lock").lit);
        EXPECT_TRUE(leds->lit(keyboard_led::caps_lock));
        EXPECT_EQ(keyboard.locked(), 0u); // what the user types is unchanged

        leds->set(keyboard_led::caps_lock, false);
        EXPECT_FALSE(keyboard.named("Caps Lock").lit);
        EXPECT_FALSE(leds->lit(keyboard_led::caps_lock));

        // the user locks Caps Lock: its LED shows it, lit by the lamp or not
        keyboard.lock_caps(true);
        EXPECT_TRUE(keyboard.named("Caps Lock").lit);
        leds->set(keyboard_led::caps_lock, true);
        leds->set(keyboard_led::caps_lock, false);
        EXPECT_TRUE(keyboard.named("Caps Lock").lit);
        EXPECT_EQ(keyboard.locked(), static_cast<unsigned>(LockMask));
        keyboard.lock_caps(false);
        leds->set(keyboard_led::caps_lock, true);
    }

    // given back: the LEDs show the lock state again, and the keyboard map is what it was
    EXPECT_FALSE(keyboard.named("Caps Lock").lit);
    EXPECT_FALSE(keyboard.named("Scroll Lock").lit);
    EXPECT_EQ(keyboard.named("Caps Lock").flags, caps_map);
    EXPECT_EQ(keyboard.named("Scroll Lock").flags, scroll_map);
    EXPECT_EQ(keyboard.locked(), 0u);
    keyboard.lock_caps(true);
    EXPECT_TRUE(keyboard.named("Caps Lock").lit);
}

} // namespace
