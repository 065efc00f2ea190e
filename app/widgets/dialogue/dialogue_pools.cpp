/*
 * Holds each character's fixed lines as two pools, greetings and tired lines. Each set is built
 * once, on first use, as a function-local static and returned by reference, so every call returns
 * the same object and the reference stays valid for the rest of the program. The helper pool gives
 * each text its own sequence, so every sequence here holds exactly one line. dialoguePoolsFor
 * chooses among the three builders by character type. Texts are stored raw; a {playerName}
 * placeholder is only resolved when a line is shown.
 */
#include "app/widgets/dialogue/dialogue_pools.h"

#include <initializer_list>

namespace tuvo {
namespace {

// One single-line sequence per text.
DialoguePool pool(std::initializer_list<const char*> texts) {
  // One sequence per text, in the order given; an empty list gives an empty pool.
  DialoguePool result;
  // Reserving the exact count means the pushes below never reallocate.
  result.reserve(texts.size());
  // Each const char* becomes a DialogueLine's std::string, and that line alone forms a
  // DialogueSequence: fourteen texts give fourteen one-line sequences.
  for (const char* text : texts) result.push_back(DialogueSequence{DialogueLine{text}});
  return result;
}

}  // namespace

// Dravit: an eager, bookish cheerleader with a sea-creature fact for every occasion.
const DialoguePools& dravitDialoguePools() {
  // Built once, on the first call, with the thread-safe initialisation every function-local static
  // gets; later calls skip the construction. The two pool calls fill the aggregate in field order:
  // greetings first (fourteen sequences), then tired (five).
  static const DialoguePools pools{
      pool({
          "Hi hi! Did you know an octopus has three hearts? I have one, and it's cheering for you! "
          "Ehehe!",
          "Velmora lent me a book on tide pools. I read it twice before breakfast. Ehehe, don't "
          "tell!",
          "Good to see you! Fun fact: sea otters hold hands while they sleep so they don't drift "
          "apart.",
          "Pokkat tried to race a hermit crab yesterday. The crab won. I made them both a little "
          "medal!",
          "You're here! I've been practising my cheer. Give me a T! Give me a U! Ehehe, I forgot "
          "the rest.",
          "Sarnelle sang to the seagulls this morning and they sang back. Well, squawked. Close "
          "enough!",
          "Did you know seahorse dads carry the babies? I wrote it in my fact book with three "
          "stars!",
          "Mirul says facts are for the feeble. Then Mirul asked me how jellyfish glow. Ehehe!",
          "Fennu packed snacks for the library. Snacks aren't allowed in the library. We ate them "
          "outside.",
          "Hello again! A group of jellyfish is called a smack. Isn't that the best word? Ehehe!",
          "Velmora and I counted starfish on the pier. Forty-two! One waved. I'm almost sure it "
          "waved.",
          "You can do it, whatever it is today! I've got my pom-poms and a fact about whales "
          "ready!",
          "Pokkat borrowed my bookmark and now I can't find page ninety. It had the best squid on "
          "it!",
          "A blue whale's heart is as big as a small car! Mine feels that big when you say hi. "
          "Ehehe!",
      }),
      pool({
          "Yawn... even dolphins rest half their brain at a time. You should rest all of yours, "
          "okay?",
          "It's getting late! Sleep is serious business. I've read three books about it. Ehehe... "
          "zzz.",
          "Close the book, close your eyes. The sea-creature facts will still be here tomorrow!",
          "Sleepy time! Even sharks slow down at night. Please take a proper rest, for me?",
          "Sarnelle says rest is a song for the heart. Let's hum it quietly and go to bed, okay?",
      }),
  };
  // A reference to the static: it outlives the call, and the pools are never rebuilt.
  return pools;
}

// Mirul: the player's self-declared rival, pompous on the surface and caring underneath.
const DialoguePools& mirulDialoguePools() {
  // Same shape as Dravit's: fourteen greetings and five tired lines. Its first greeting is the
  // only line in this file with the {playerName} placeholder; with no name, or a blank one,
  // resolveDialogueText makes it read "friend".
  static const DialoguePools pools{
      pool({
          "Foolishness, {playerName}, foolishness. Attain power through focus!",
          "Ah, my feeble rival returns. I have grown mightier in your absence. Naturally.",
          "The Earnest One read me a fact about squid. I listened only to learn its weaknesses.",
          "The Hungry One shared a pie with me. I accepted, purely as a tactical gesture.",
          "Velmora challenged me to chess. I won. Then I lost. The second game was a warm-up.",
          "Pokkat hid my cape. I found it in four seconds. All right, forty. Still impressive.",
          "Stand tall, feeble rival. A rival of mine does not slouch. It reflects poorly on me.",
          "Sarnelle composed a song about me. It was short. Greatness needs few words.",
          "Did you drink water today? Not that I care. A thirsty rival is no challenge.",
          "Behold! I have mastered the art of standing still. Few can match my stillness.",
          "The Earnest One cheered for me today. I did not blush. The sun was hot, that is all.",
          "You again? Good. I had begun to worry... that you had fled from our rivalry.",
          "The Hungry One keeps calling me 'Pardner'. I have asked for my full title. Repeatedly.",
          "Today's lesson, feeble rival: a true champion finishes what they start. Go on, then.",
      }),
      pool({
          "You yawn, feeble rival. Rest now, so that tomorrow's defeat will be a fair one.",
          "Even the mighty Mirul sleeps. Not because I'm tired. Because I choose to. Go to bed.",
          "A rival with heavy eyes is no rival at all. Sleep. That is an order, not concern.",
          "The Earnest One is already asleep. Do not let The Earnest One out-rest you. Go!",
          "Power comes from rest as well as focus. I read that somewhere. Go to sleep.",
      }),
  };
  return pools;
}

// Fennu: a cheerful, food-loving adventurer with a folksy drawl.
const DialoguePools& fennuDialoguePools() {
  // Fourteen greetings and five tired lines, like the other two; these are also what the empty
  // character speaks.
  static const DialoguePools pools{
      pool({
          "Howdy, Pardner! I been thinkin' 'bout pancakes all mornin'. You had yer breakfast?",
          "Well, lookee who's here! Pardner, you're a sight better than a warm biscuit.",
          "Velmora grew a pumpkin so big we rolled it home. Took all afternoon. Worth every step!",
          "Pokkat an' me went lookin' for treasure. Found a shiny spoon. Reckon it's for soup.",
          "Sarnelle cooked a stew that made Mirul smile. Don't tell nobody I saw it, Pardner.",
          "Saddle up, Pardner! Today's adventure: find the best sandwich in the whole land.",
          "Dravit told me a fact 'bout crabs. I only heard 'crab cakes'. Now I'm hungry again.",
          "Mornin', Pardner! I packed us trail mix. Well, I packed it. Then I ate it. Sorry.",
          "Mirul challenged me to an eatin' contest. I won. Mirul says it was a trick. Heh!",
          "Ain't nothin' a good adventure an' a hot pie can't fix. Let's get to it, Pardner!",
          "Pokkat swapped my hat for a muffin. Fair trade, I reckon. The muffin was blueberry.",
          "We camped under the stars last night. Dravit named 'em. I named the marshmallows.",
          "Howdy! Velmora says a full belly makes a brave heart. I say that's mighty fine advice.",
          "You keep workin' hard, Pardner. I'll keep the kettle warm an' the cookies comin'.",
      }),
      pool({
          "Yawn... Pardner, even cowpokes gotta hang up their boots. Time for some shut-eye.",
          "Sun's long gone, Pardner. A warm cup o' milk an' a soft pillow's callin' yer name.",
          "I'm fixin' to doze off, an' you oughta too. Adventures need rested legs, Pardner.",
          "Land sakes, look at the time! Get some rest, Pardner. Breakfast comes sooner that way.",
          "Mmm... dreamin' of pancakes already. Go on to bed, Pardner. I'll save ya a stack.",
      }),
  };
  // Also returned by dialoguePoolsFor for any type without a case of its own.
  return pools;
}

const DialoguePools& dialoguePoolsFor(TuvoCharacterType type) {
  // No default branch: only Mirul and Dravit return from inside the switch, and every other value
  // leaves it.
  switch (type) {
    case TuvoCharacterType::mirul:
      return mirulDialoguePools();
    case TuvoCharacterType::dravit:
      return dravitDialoguePools();
    case TuvoCharacterType::fennu:
    // The empty character has no lines of its own, so it shares Fennu's break and falls to the
    // fallback below.
    case TuvoCharacterType::empty:
      break;
  }
  // Reached for fennu, empty and any value outside the listed enumerators.
  return fennuDialoguePools();
}

}  // namespace tuvo
