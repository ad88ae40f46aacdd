#include "scenes/intro_slideshow.h"

#include "scenes/screen_fade.h"
#include "base/language.h"
#include "base/messages.h"
#include "text/font.h"
#include "assets/music_manager.h"
#include "assets/sprite_manager.h"
#include "assets/texture_manager.h"

#include <algorithm>
#include <unordered_map>

namespace IntroSlideshow {

ShowRecord show;
bool firstCall = true;
std::vector<sf::Sprite*> slides;
std::vector<std::unique_ptr<TextPicture>> texts;
std::unique_ptr<TextPicture> skipHint;
bool showsSkipHint = true;
std::vector<float> alphas;
std::int32_t current = 0;
double clock = 0;
double elapsed = 0;
bool active = false;
std::unique_ptr<sf::RenderTexture> finished;
std::int32_t finishedCount = 0;
bool finishedShowsAny = false;
bool composingUnavailable = false;

bool decodesAhead = true;
std::vector<std::string> slideKeys;
std::vector<float> secondsPerEntry;
std::vector<double> begins;
std::string songKey;

namespace {

// The last entry that draws each picture; the overlay's never ends
std::unordered_map<const sf::Texture*, std::size_t> lastUse;
bool aheadPlanned = false; // the pictures to come are being decoded ahead
bool composedAtPixels = false; // `finished` holds the target's own pixels, not the canvas's: the show draws words

// The skip hint's look: small, light, with a dark rim that keeps it legible
// over a bright picture, its block's bottom right corner this far in from
// the canvas's
const float hintSize = 30.f;
const sf::Color hintColour(255, 255, 255, 210);
const sf::Color hintRim(0, 0, 0, 160);
const float hintRimThickness = 1.5f;
const sf::Vector2f hintMargin(36.f, 28.f);

const std::size_t usedToTheEnd = static_cast<std::size_t>(-1);

const sf::Texture* pictureOf(std::size_t i)
{
    return slides[i] ? slides[i]->getTexture() : nullptr;
}

std::size_t count()
{
    return show.entries.size();
}

const ShowEntry* nextOf(std::size_t i)
{
    return i + 1 < count() ? &show.entries[i + 1] : nullptr;
}

EntryLook lookOf(std::size_t i)
{
    return Show::lookAt(show.entries[i], nextOf(i), begins[i], clock, alphas[i]);
}

bool settled(std::size_t i)
{
    return Show::settledAt(show.entries[i], nextOf(i), begins[i], clock);
}

// How far an entry has come in after `seconds` more of its slot
void comeIn(std::size_t i, double seconds)
{
    const float fadeIn = Show::fadeInOf(show.entries[i]);
    float& alpha = alphas[i];
    alpha = fadeIn > 0.f ? std::min(1.f, alpha + static_cast<float>(seconds) / fadeIn) : 1.f;
}

// The entry's sound, from `into` seconds after its slot began
void playEntrySound(std::size_t i, double into)
{
    const std::string& key = show.entries[i].soundKey;
    if (!key.empty())
        MusicManager::playSound(key, sf::seconds(static_cast<float>(into)));
    // A clip's own sound, from the start of its slot as its pictures
    if (i < slides.size() && slides[i]) {
        const std::string clip = TextureManager::clipSound(slides[i]->getTexture());
        if (!clip.empty())
            MusicManager::playClipSound(clip, sf::seconds(static_cast<float>(into)));
    }
}

// The font of a text: its own file, else the show's, else the program's own.
// NOTE: a font that cannot be read has been said by the store; the words
// still show, in the program's own font
std::shared_ptr<const Font> fontOf(const ShowText& text)
{
    const std::string& file = !text.font.empty() ? text.font : show.font;
    if (!file.empty())
        if (std::shared_ptr<const Font> font = Fonts::load(file))
            return font;
    return Fonts::shipped();
}

// Words laid out in the language the wishes choose; null without a font
std::unique_ptr<TextPicture> wordsOf(const ShowText& text, const TextStyle& style)
{
    std::shared_ptr<const Font> font = fontOf(text);
    if (!font)
        return nullptr;
    const auto [language, words] = Show::wordsFor(text, Language::wanted);
    return std::make_unique<TextPicture>(Text::layout(std::move(font), words, style, language));
}

// The hint laid out once to be measured, then again with its block's
// bottom right corner at the margin
std::unique_ptr<TextPicture> hintOf(const ShowText& text)
{
    TextStyle style;
    style.size = hintSize;
    style.colour = hintColour;
    style.outlineColour = hintRim;
    style.outlineThickness = hintRimThickness;
    style.align = TextAlign::Right;
    std::unique_ptr<TextPicture> hint = wordsOf(text, style);
    if (!hint)
        return nullptr;
    const sf::FloatRect box = hint->block().box;
    style.position = sf::Vector2f(1920.f - hintMargin.x - box.width / 2.f, 1080.f - hintMargin.y - box.height / 2.f);
    return wordsOf(text, style);
}

void layOutWords()
{
    texts.clear();
    for (const ShowEntry& entry : show.entries)
        texts.push_back(entry.text ? wordsOf(*entry.text, entry.text->style) : nullptr);
    skipHint = show.skipHint ? hintOf(*show.skipHint) : nullptr;
    composedAtPixels = Show::drawsWords(show);
}

// NOTE: a missing sprite is said once for each entry that names it, in
// showing order; the built-in show standing in for a broken show file says
// one line for all of them: they follow from the file
void lookUpSlides()
{
    slides.clear();
    std::size_t missing = 0;
    for (const ShowEntry& entry : show.entries) {
        if (entry.spriteKey.empty() && entry.text) {
            slides.push_back(nullptr);
        } else if (!show.standsInFor.empty()) {
            slides.push_back(SpriteManager::has(entry.spriteKey) ? SpriteManager::get(entry.spriteKey) : nullptr);
            missing += slides.back() ? 0 : 1;
        } else {
            slides.push_back(SpriteManager::get(entry.spriteKey));
        }
    }
    if (missing > 0)
        Problems::report(Messages::standInNeedsMissing(show.standsInFor, missing));
}

void setUp()
{
    show = Show::current;
    // From black to clear over the show's fade; a show without one starts clear
    if (show.fadeSeconds > 0.f) {
        ScreenFade::level = 1.f;
        ScreenFade::mode = FadeMode::FromBlack;
        ScreenFade::speed = Show::fadeSpeed(show);
    } else {
        ScreenFade::level = 0.f;
        ScreenFade::mode = FadeMode::None;
    }
    ScreenFade::toBlack = 0.f;
    firstCall = false;
    slideKeys.clear();
    secondsPerEntry.clear();
    begins.clear();
    double begin = 0;
    for (const ShowEntry& entry : show.entries) {
        slideKeys.push_back(entry.spriteKey);
        secondsPerEntry.push_back(entry.seconds);
        begins.push_back(begin);
        begin += entry.seconds;
    }
    songKey = show.songKey;
    playSong(sf::Time::Zero);
    lookUpSlides();
    layOutWords();
    alphas.assign(slides.size(), 0.f);
    current = 0;
    active = true;
    clock = 0;
    elapsed = 0;
    finished.reset();
    finishedCount = 0;
    finishedShowsAny = false;
    lastUse.clear();
    for (std::size_t i = 0; i < slides.size(); ++i)
        if (const sf::Texture* picture = pictureOf(i))
            lastUse[picture] = i;
    if (ScreenFade::overlay && ScreenFade::overlay->getTexture())
        lastUse[ScreenFade::overlay->getTexture()] = usedToTheEnd;
    aheadPlanned = false;
    if (!show.entries.empty())
        playEntrySound(0, 0);
}

// The pictures of the entries from `first` on, in the order they are first
// drawn, decoded ahead
void planAhead(std::size_t first)
{
    aheadPlanned = true;
    if (!decodesAhead)
        return;
    std::vector<const sf::Texture*> order;
    for (std::size_t i = first; i < slides.size(); ++i)
        if (const sf::Texture* picture = pictureOf(i))
            if (TextureManager::waiting(picture))
                order.push_back(picture);
    TextureManager::decodeAhead(order);
}

// Asks for entry i's picture, at its frame `secondsIntoSlot` after the
// entry's slot began if it is animated; false when it has none to draw
bool pictureReady(std::size_t i, double secondsIntoSlot)
{
    const sf::Texture* picture = pictureOf(i);
    if (!picture)
        return false;
    TextureManager::need(picture);
    TextureManager::animate(picture, secondsIntoSlot);
    return picture->getSize().x > 0;
}

// How long entry i has shown: none before its slot begins, its slot's
// seconds once it has ended. NOTE: an entry that stays keeps the frame its
// slot ended on
double timeIntoSlot(std::size_t i)
{
    return std::clamp(clock - begins[i], 0.0, static_cast<double>(show.entries[i].seconds));
}

// Lets go of the pictures that entries first to last - 1, now settled, were
// the last to draw
void releaseSettled(std::int32_t first, std::int32_t last)
{
    for (std::int32_t i = first; i < last; ++i)
        if (const sf::Texture* picture = pictureOf(static_cast<std::size_t>(i))) {
            const auto use = lastUse.find(picture);
            if (use != lastUse.end() && use->second != usedToTheEnd && use->second < static_cast<std::size_t>(last))
                TextureManager::release(picture);
        }
}

// NOTE: a frame that runs past the end of its entry's slot carries the rest
// into the next entry, so the pictures keep time with the song; a frame so
// long that it would run past the next slot as well (the window was dragged)
// starts the next entry at its beginning instead: no entry is ever skipped
SceneResult progress(float dt)
{
    if (!active)
        return SceneContinue;
    if (slides.empty()) {
        // A show of no entries is over at once
        active = false;
        return SceneQuit;
    }
    const std::size_t ending = static_cast<std::size_t>(current);
    const double slotEnds = begins[ending] + show.entries[ending].seconds;
    const double reached = clock + dt;
    comeIn(ending, dt);
    if (reached < slotEnds) {
        clock = reached;
        elapsed = clock - begins[ending];
        return SceneContinue;
    }
    current = current + 1;
    if (current >= static_cast<std::int32_t>(slides.size())) {
        active = false;
        clock = slotEnds;
        elapsed = 0;
        return SceneQuit;
    }
    const double carried = reached - slotEnds;
    const bool carries = carried < show.entries[ending + 1].seconds;
    clock = carries ? reached : slotEnds;
    elapsed = clock - begins[ending + 1];
    if (elapsed > 0)
        comeIn(ending + 1, elapsed);
    playEntrySound(ending + 1, elapsed);
    return SceneContinue;
}

// Gives entry i its colour; true when it changes pixels if drawn
bool colourEntry(std::size_t i, float opacity)
{
    if (!slides[i] && !texts[i])
        return false;
    const auto a = static_cast<sf::Uint8>(static_cast<int>(opacity * 255.f));
    if (slides[i])
        slides[i]->setColor(sf::Color(255, 255, 255, a));
    return a > 0;
}

bool stands(const Placement& placement)
{
    return placement.scale == 1.f && placement.x == 0.f && placement.y == 0.f;
}

// Entry i's motion at this look: scaled about the centre of its sprite (of
// its words when it draws words alone), on top of its fit, then moved. Its
// words move with its sprite, as one
sf::Transform motionOf(std::size_t i, const EntryLook& look)
{
    sf::Transform motion;
    if (stands(look.placement))
        return motion;
    const sf::FloatRect bounds = slides[i] ? slides[i]->getGlobalBounds() : texts[i]->block().box;
    const sf::Vector2f centre(bounds.left + bounds.width / 2.f, bounds.top + bounds.height / 2.f);
    motion.translate(centre.x + look.placement.x, centre.y + look.placement.y)
        .scale(look.placement.scale, look.placement.scale)
        .translate(-centre.x, -centre.y);
    return motion;
}

// Draws entry i as it looks, its words over its sprite: the sprite filtered
// smoothly when the view scales it or it moves, with its picture's own
// filtering kept for every other drawing; the words drawn at the target's
// own pixel scale. True when it drew anything.
// NOTE: the store owns every texture as a changeable object; sprites only
// hold them read-only
bool drawEntry(sf::RenderTarget& target, std::size_t i, const EntryLook& look, bool scaled)
{
    const sf::RenderStates states(motionOf(i, look));
    const bool moves = !stands(look.placement);
    bool drew = false;
    if (pictureReady(i, timeIntoSlot(i))) {
        sf::Sprite& sprite = *slides[i];
        auto* picture = const_cast<sf::Texture*>(sprite.getTexture());
        const bool smooth = picture->isSmooth();
        const bool smoothed = (scaled || moves) && !smooth;
        if (smoothed)
            picture->setSmooth(true);
        target.draw(sprite, states);
        if (smoothed)
            picture->setSmooth(false);
        drew = true;
    }
    if (texts[i]) {
        texts[i]->draw(target, look.opacity, states.transform);
        drew = true;
    }
    return drew;
}

bool scales(const sf::RenderTarget& target);

// How many entries, from the first, are settled now: every one before it
// will look no different again
std::int32_t settledCount()
{
    std::int32_t settledUpTo = finishedCount;
    while (settledUpTo < static_cast<std::int32_t>(count()) && settled(static_cast<std::size_t>(settledUpTo)))
        ++settledUpTo;
    return settledUpTo;
}

// Brings `finished` up to the settled entries and the target's view; false
// when no offscreen picture can be had, and every entry is then drawn
// directly.
// NOTE: a settled entry never changes again, so only the entries settled
// since the last call are drawn on top of what is there; the whole picture
// is redrawn only when it is new or the view has changed.
// NOTE: with words to show, the picture has the target's own pixels rather
// than the canvas's, so that settled words stay as sharp as the ones drawn
// each frame
bool composeFinished(const sf::RenderTarget& target, std::int32_t settledUpTo)
{
    const sf::View& view = target.getView();
    const sf::IntRect area = target.getViewport(view);
    const sf::Vector2u size = composedAtPixels
                                  ? sf::Vector2u(static_cast<unsigned>(area.width), static_cast<unsigned>(area.height))
                                  : sf::Vector2u(static_cast<unsigned>(view.getSize().x), static_cast<unsigned>(view.getSize().y));
    if (size.x == 0 || size.y == 0)
        return false;
    if (composingUnavailable)
        return false;
    if (!finished || finished->getSize() != size) {
        finished = std::make_unique<sf::RenderTexture>();
        finishedCount = 0;
        finishedShowsAny = false;
        if (!finished->create(size.x, size.y)) {
            finished.reset();
            composingUnavailable = true;
            return false;
        }
    }
    // The picture holds the whole of what the view shows: composed through
    // the view without its viewport, which only says where on the target
    // the picture goes
    const sf::View& composedView = finished->getView();
    if (composedView.getCenter() != view.getCenter() || composedView.getSize() != view.getSize() ||
        composedView.getRotation() != view.getRotation())
        finishedCount = 0;
    if (finishedCount == settledUpTo)
        return true;
    if (finishedCount == 0 || finishedCount > settledUpTo) {
        sf::View whole = view;
        whole.setViewport(sf::FloatRect(0.f, 0.f, 1.f, 1.f));
        finished->setView(whole);
        // The show's background, opaque, as the frame is cleared: a copy of
        // this picture gives the same pixels as drawing the entries there
        finished->clear(show.background);
        finishedCount = 0;
        finishedShowsAny = false;
    }
    const bool scaled = scales(*finished);
    for (std::int32_t i = finishedCount; i < settledUpTo; ++i) {
        const auto entry = static_cast<std::size_t>(i);
        const EntryLook look = lookOf(entry);
        if (colourEntry(entry, look.opacity) && drawEntry(*finished, entry, look, scaled))
            finishedShowsAny = true;
    }
    finished->display();
    releaseSettled(finishedCount, settledUpTo);
    finishedCount = settledUpTo;
    return true;
}

// True when the target's view scales what it draws: the view's size is not
// the size in pixels of the area it is shown in
bool scales(const sf::RenderTarget& target)
{
    const sf::View& view = target.getView();
    const sf::IntRect area = target.getViewport(view);
    return static_cast<float>(area.width) != view.getSize().x || static_cast<float>(area.height) != view.getSize().y;
}

} // namespace

void draw(sf::RenderTarget& target)
{
    if (!aheadPlanned)
        planAhead(static_cast<std::size_t>(finishedCount));
    const bool scaled = scales(target);
    std::int32_t first = 0;
    const std::int32_t settledUpTo = settledCount();
    if (settledUpTo > 0 && composeFinished(target, settledUpTo)) {
        if (finishedShowsAny) {
            // Drawn pixel for pixel over the view's viewport, where the view
            // would have put the entries themselves
            const sf::View kept = target.getView();
            const sf::Vector2u size = finished->getSize();
            sf::View pixels(sf::FloatRect(0.f, 0.f, static_cast<float>(size.x), static_cast<float>(size.y)));
            pixels.setViewport(kept.getViewport());
            target.setView(pixels);
            finished->setSmooth(scaled);
            target.draw(sf::Sprite(finished->getTexture()), sf::RenderStates(sf::BlendNone));
            target.setView(kept);
        }
        first = settledUpTo;
    }
    // Every entry still gets its colour, so a shared sprite ends the frame
    // with its last entry's colour; an entry at alpha 0 changes no pixel
    for (std::size_t i = 0; i < slides.size(); ++i) {
        const EntryLook look = lookOf(i);
        const bool visible = colourEntry(i, look.opacity);
        if (visible && static_cast<std::int32_t>(i) >= first)
            drawEntry(target, i, look, scaled);
    }
    // The next entry's picture goes up while this one shows, once decoded
    if (decodesAhead && current + 1 < static_cast<std::int32_t>(slides.size()))
        if (const sf::Texture* next = pictureOf(static_cast<std::size_t>(current + 1)))
            TextureManager::preload(next);
}

SceneResult advance(float dt)
{
    if (firstCall)
        setUp();
    const SceneResult result = progress(dt);
    ScreenFade::toBlack = Show::blackAtTheEnd(show, clock);
    MusicManager::setLevel(Show::songLevel(show, clock));
    return result;
}

void reset()
{
    show = ShowRecord();
    firstCall = true;
    slideKeys.clear();
    secondsPerEntry.clear();
    begins.clear();
    songKey.clear();
    slides.clear();
    texts.clear();
    skipHint.reset();
    alphas.clear();
    current = 0;
    clock = 0;
    elapsed = 0;
    active = false;
    finished.reset();
    finishedCount = 0;
    finishedShowsAny = false;
    composingUnavailable = false;
    lastUse.clear();
    aheadPlanned = false;
    composedAtPixels = false;
    decodesAhead = true;
}

void drawSkipHint(sf::RenderTarget& target)
{
    if (!skipHint || !showsSkipHint || firstCall || !active || clock < show.skipHintAfter ||
        !Show::skippableAt(show, clock))
        return;
    skipHint->draw(target);
}

void playSong(sf::Time from)
{
    if (songKey.empty())
        return;
    MusicManager::setLevel(Show::songLevel(show, from.asSeconds()));
    MusicManager::play(songKey, true, from);
}

void playSoundsUnderWay()
{
    // A sound may outlast its entry's slot: the player leaves out any that is over
    for (std::size_t i = 0; i < count() && begins[i] <= clock; ++i)
        playEntrySound(i, clock - begins[i]);
}

} // namespace IntroSlideshow
