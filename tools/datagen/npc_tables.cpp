/*
 * Builds the demo's people and journal texts as tables, and draws the portraits that go with them.
 * Each table function gathers rows of text cells and hands them with its header lines to
 * table_bytes; make_npc_text_tables pairs the results with file names. The tables refer to one
 * another by number: kNamedNpcs feeds both the people table and the greeting table, its topic
 * numbers have titles in the topic table, and its portrait numbers join the list of pictures to
 * draw. The functions keep no state between calls, so their order does not matter.
 */
#include "datagen/npc_tables.h"

#include "cards/CardTable.h"

#include <algorithm>
#include <cstdio>
#include <map>
#include <string>

namespace datagen {

namespace {

std::string number(long long v) { return std::to_string(v); }

// ---- named NPCs ----

struct NamedNpc {
  // Row of the people table, 1 to 500. A number outside that range is dropped without an error,
  // and of two entries with the same number the later one wins.
  int record;
  const char* name;
  // A house of -1 is written to the table as it stands, for people who live nowhere. The greeting
  // is a row of the greeting table, 1 to 205; 0 means that the person has none.
  int portrait, house, profession, greeting;
  bool joins;
  // Topic numbers, with 0 for an unused slot. A number used here needs a title in npctopic_table,
  // or its row there holds nothing but the number.
  int topics[6];
  // Both greetings may be null only when `greeting` is 0: npcgreet_table skips such an entry, but
  // turns the texts of every other one into cells.
  const char* greeting1;
  const char* greeting2;
};

// Greetings may use the placeholders: %01 the NPC's name, %02 the member's name, %05 the time of
// day, %06 "сэр"/"леди", %11 the party's reputation word, %23 the map's name.
const NamedNpc kNamedNpcs[] = {
    {1, "Велимир", 5, 21, 0, 1, false, {500, 0, 0, 0, 0, 0},
     "Входите, входите! Я %01, держу здесь очаг горячим. Нынче %05, а в такую пору путникам нужна горячая похлебка.",
     "А, %02! Снова к нам? Садитесь поближе к огню."},
    {2, "Любава", 205, 21, 7, 2, true, {0, 0, 0, 0, 0, 0},
     "Меня зовут %01. Я варю лучшую кашу во всей округе, %06.",
     "Проголодались, %02? Котел уже кипит."},
    {3, "Гордей", 14, 1, 1, 3, true, {0, 0, 0, 0, 0, 0},
     "Я %01, кузнец. Если клинок затупился, несите его ко мне.",
     "Опять с зазубренным мечом, %02?"},
    {4, "Забава", 212, 2, 0, 4, false, {0, 0, 0, 0, 0, 0},
     "Здравствуйте, %06. Я %01, помогаю в лавке доспехов.",
     "Новая кольчуга вам к лицу, %02."},
    {5, "Ратибор", 23, 22, 25, 5, false, {0, 0, 0, 0, 0, 0},
     "Я %01, считаю чужое золото. Говорят, ваша слава - %11.",
     "Ваше золото в сохранности, %02."},
    {6, "Милена", 220, 23, 10, 6, true, {0, 0, 0, 0, 0, 0},
     "Мир вам. Я %01, лечу раны и хвори.",
     "Снова ранены, %02? Присядьте."},
    {7, "Ждан", 31, 27, 5, 7, true, {0, 0, 0, 0, 0, 0},
     "Я %01, знаю все тропы края %23.",
     "Куда путь держите на этот раз, %02?"},
    {8, "Всеслава", 230, 3, 4, 8, false, {0, 0, 0, 0, 0, 0},
     "Я %01. Книги старше этих стен, %06.",
     "Вы снова за знаниями, %02?"},
    {9, "Добрыня", 40, 4, 3, 9, false, {0, 0, 0, 0, 0, 0},
     "Я %01. Не трогайте склянки с красной пробкой.",
     "Красная пробка, %02, помните?"},
    {10, "Ярополк", 50, -1, 44, 10, true, {0, 0, 0, 0, 0, 0},
     "Я %01, хожу где хочу. Возьмете с собой - не пожалеете.",
     "Дорога зовет, %02."},
    {11, "Смеяна", 240, -1, 8, 11, true, {0, 0, 0, 0, 0, 0},
     "Я %01, торгую чем придется. Вам что-нибудь нужно, %06?",
     "Для вас, %02, всегда найдется товар."},
    {12, "Твердислав", 60, -1, 45, 12, true, {0, 0, 0, 0, 0, 0},
     "Я %01. Море мне ближе суши.",
     "Ветер попутный, %02."},
    // The town hall's people: the bounty clerk, the lost-items desk, a sword master and the fire
    // guild's recruiter; the stables' groom and cook and the pier's sailor and navigator hire out.
    {20, "Пересвет", 21, 102, 0, 20, false, {311, 0, 0, 0, 0, 0},
     "Я %01, веду список наград. Спросите, за чью голову нынче платят.",
     "Новости с охоты, %02?"},
    {21, "Веселина", 22, 102, 0, 21, false, {139, 0, 0, 0, 0, 0},
     "Я %01. Все, что теряют в городе, рано или поздно приносят ко мне.",
     "Опять что-то потеряли, %02?"},
    {22, "Мстислав", 24, 102, 0, 22, false, {203, 0, 0, 0, 0, 0},
     "Я %01, учил мечу еще вашего деда, %06.",
     "Клинок в руке держите крепче, %02."},
    {23, "Огнеслава", 25, 102, 0, 23, false, {404, 0, 0, 0, 0, 0},
     "Я %01 из гильдии огня. Ищем новых учеников.",
     "Огонь не ждет, %02."},
    {24, "Стоян", 26, 54, 35, 24, true, {0, 0, 0, 0, 0, 0},
     "Я %01, конюх. С моими лошадьми дорога короче.",
     "Кони отдохнули, %02."},
    {25, "Румяна", 27, 54, 33, 25, true, {0, 0, 0, 0, 0, 0},
     "Я %01, стряпаю в дорогу. Возьмете меня - голодными не останетесь.",
     "Пирожки еще теплые, %02."},
    {26, "Будимир", 28, 66, 8, 26, true, {0, 0, 0, 0, 0, 0},
     "Я %01, матрос. С попутным ветром доплывем быстрее.",
     "Паруса подняты, %02."},
    {27, "Светозар", 29, 66, 9, 27, true, {0, 0, 0, 0, 0, 0},
     "Я %01, штурман. Звезды не обманут.",
     "Курс проложен, %02."},
    // The arena master, met at his stand in "d05" (no house: he talks to every party).
    {30, "Святогор", 30, -1, 0, 30, false, {399, 0, 0, 0, 0, 0},
     "Я %01, распорядитель Арены. Выбирайте, с кем биться, %06: чем сильнее противник, тем богаче приз.",
     "Снова за славой, %02?"},
    // The card player of tavern 108, whose topic gives the party the deck (item 651) once.
    {28, "Азар", 32, 108, 0, 28, false, {520, 0, 0, 0, 0, 0},
     "Я %01. Без колоды за карточный стол не садятся, %06, а своя колода есть не у всякого.",
     "Сыграем, %02? Стол свободен."},
    {57, "Огонек", 300, -1, 0, 0, false, {0, 0, 0, 0, 0, 0}, nullptr, nullptr},
};

// Indexes the people by record, then walks all 500 rows, so that a row's position agrees with its
// number even where nobody is defined. Record 1 becomes "1", the name, "5", three blanks, "21",
// "0", "1", "n", "500" and five blanks: 16 cells for the 16 column titles.
std::string npcdata_table() {
  std::map<int, const NamedNpc*> by_record;
  for (const NamedNpc& n : kNamedNpcs) by_record[n.record] = &n;
  std::vector<TableCells> rows;
  for (int k = 1; k <= 500; ++k) {
    const auto it = by_record.find(k);
    if (it == by_record.end()) {
      // A row without a person still has to be written, or the rows after it would move up.
      rows.push_back({number(k)});
      continue;
    }
    const NamedNpc& n = *it->second;
    TableCells row = {number(k), n.name, number(n.portrait), "", "", "", number(n.house), number(n.profession),
                      number(n.greeting), n.joins ? "y" : "n"};
    // An unused topic becomes a blank cell instead of "0" and keeps its place, so the later topics
    // stay under their own columns.
    for (int t : n.topics) row.push_back(t ? number(t) : "");
    rows.push_back(row);
  }
  return table_bytes({"Люди мира", "Номер\tИмя\tПортрет\t-\t-\t-\tДом\tРемесло\tПриветствие\tПрисоединится\tA\tB\tC\tD\tE\tF"},
                     rows);
}

// The same people, indexed by greeting number instead of record. Two people given the same
// greeting number would share one row, with the texts of the later entry.
std::string npcgreet_table() {
  std::map<int, const NamedNpc*> by_greeting;
  // Entries without a greeting are left out here, which also keeps their null texts away from the
  // cells below.
  for (const NamedNpc& n : kNamedNpcs)
    if (n.greeting) by_greeting[n.greeting] = &n;
  std::vector<TableCells> rows;
  for (int g = 1; g <= 205; ++g) {
    const auto it = by_greeting.find(g);
    if (it == by_greeting.end())
      rows.push_back({number(g)});
    else
      rows.push_back({number(g), it->second->greeting1, it->second->greeting2});
  }
  return table_bytes({"Номер\tПервое\tПотом"}, rows);
}

// ---- groups and news ----

const char* const kNews[] = {
    "",
    "Говорят, в подземелье у дороги завелись гоблины.",
    "Урожай нынче добрый, хлеб подешевеет.",
    "Кузнец Гордей ищет хорошее железо.",
    "На южном берегу видели корабль под черным парусом.",
    "В таверне \"Сытый гусь\" по вечерам играют в карты.",
};

std::string npcgroup_table() {
  std::vector<TableCells> rows;
  // The remainder by 6 runs through the indexes of kNews, which has six entries with a blank one
  // at 0: group 1 gets news 1, group 5 news 5, group 6 the blank news 0 and group 7 news 1 again.
  // A text added to kNews is given to no group until this 6 grows with it.
  for (int g = 0; g <= 50; ++g) rows.push_back({number(g), number(g % 6)});
  return table_bytes({"Группа\tНовость"}, rows);
}

std::string npcnews_table() {
  std::vector<TableCells> rows;
  for (int n = 0; n <= 50; ++n) {
    // Row 0 and the rows past the end of kNews hold only their number. With six entries, rows 1 to
    // 5 have a text and rows 6 to 50 do not, so the array is not read beyond its end.
    const bool has = n > 0 && n < int(std::size(kNews));
    rows.push_back(has ? TableCells{number(n), kNews[n]} : TableCells{number(n)});
  }
  return table_bytes({"Номер\tНовость"}, rows);
}

// ---- names ----

const char* const kNameRoots[60] = {
    "Бела", "Бла",   "Боже",  "Бори",  "Бра",   "Будо",  "Веле",  "Вели",  "Веще",  "Вла",   "Воя",   "Все",
    "Выше", "Гле",   "Гори",  "Гости", "Гради", "Дале",  "Добро", "Драго", "Жда",   "Живо",  "Зла",   "Звени",
    "Иго",  "Изя",   "Кази",  "Кра",   "Ладо",  "Лебе",  "Лю",    "Мала",  "Мече",  "Ми",    "Мило",  "Мсти",
    "Неже", "Ново",  "Огне",  "Оле",   "Пере",  "Пре",   "Проко", "Ради",  "Ро",    "Руго",  "Свето", "Свя",
    "Сла",  "Смо",   "Ста",   "Стоя",  "Твер",  "Тихо",  "Тру",   "Ува",   "Хоро",  "Чесло", "Яро",   "Ясно"};
// Every root is joined with every ending: 60 roots and 9 endings make 540 male names, 60 roots and
// 5 endings make 300 female ones. The array sizes are written out, so an array with too few
// entries would end in null pointers, from which no string can be built.
const char* const kMaleEndings[9] = {"слав", "мир", "бор", "дан", "вит", "мил", "гост", "рад", "мысл"};
const char* const kFemaleEndings[5] = {"слава", "мира", "дана", "мила", "рада"};
constexpr int kFemaleNames = 300;

std::string npcnames_table() {
  std::vector<std::string> male, female;
  for (const char* root : kNameRoots) {
    for (const char* e : kMaleEndings) male.push_back(std::string(root) + e);
    for (const char* e : kFemaleEndings) female.push_back(std::string(root) + e);
  }
  // The two lists are sorted on their own, so the names that meet in one row do not belong
  // together. The comparison goes by the bytes of the strings, not by the rules of a language.
  std::sort(male.begin(), male.end());
  std::sort(female.begin(), female.end());
  // The female list has exactly 300 names now, so this changes nothing. With more roots or endings
  // it would cut off the end of the sorted list, and with fewer it would add blank names.
  female.resize(kFemaleNames);
  std::vector<TableCells> rows;
  // The male list sets the number of rows. Rows 0 to 299 hold a name of each kind; rows 300 to 539
  // have a blank female cell, so each row keeps two columns.
  for (size_t i = 0; i < male.size(); ++i) rows.push_back(i < female.size() ? TableCells{male[i], female[i]} : TableCells{male[i], ""});
  return table_bytes({"Мужское\tЖенское"}, rows);
}

// ---- professions ----

// The texts of profession p: its fee (cost, in hundredths of a percent) and four texts.
std::string npcprof_table() {
  std::vector<TableCells> rows;
  for (int p = 1; p <= 58; ++p) {
    // Spreads the fees between 100 and 800, that is 1 to 8 percent. Profession 1 costs 100 * 2 +
    // 50 * 1 = 250, or 2.5 percent; profession 20 reaches the top with 700 + 100, and profession
    // 21 the bottom with 100 + 0.
    const int cost = 100 * (1 + p % 7) + 50 * (p % 3);
    const std::string action = "Услуга (" + number(p) + ")";
    const std::string benefit = "Пока %01 в отряде, ремесло помогает вам в пути.";
    const std::string join = "Я, %01, пойду с вами за %17 доли найденного золота. Нанимаете?";
    const std::string dismiss = "Если я вам больше не нужен, %02, скажите прямо.";
    // The name cell is left blank but has to be there, because the fee and the texts are found by
    // column.
    rows.push_back({number(p), "", number(cost), action, benefit, join, dismiss});
  }
  return table_bytes({"Ремесла", "Плата - в сотых долях процента", "Тексты могут содержать подстановки",
                      "Номер\tНазвание\tПлата\tДействие\tПольза\tНайм\tУвольнение"},
                     rows);
}

// The weight of profession p on map row m: the demo maps ("d01" row 1, "out01" row 2) favour
// a few trades; the other rows spread a little of everything.
int profession_weight(int p, int m) {
  // The conditions are tried from left to right. On row 1 professions 1 to 10 weigh 5, and of the
  // later ones only the multiples of 4 weigh 1: profession 12 gets 1, profession 13 gets 0.
  if (m == 1) return p <= 10 ? 5 : p % 4 == 0 ? 1 : 0;
  // Professions 7, 8 and 12 weigh 20 each, the other seventeen up to 20 weigh 2, and the rest 0.
  // The column adds up to 60 + 34 = 94, so those three make up almost two thirds of it.
  if (m == 2) return p == 7 || p == 8 || p == 12 ? 20 : p <= 20 ? 2 : 0;
  // Gives 0 to 4, and zeros do occur: profession 3 on row 4 gets 25 % 5 = 0. Over five
  // neighbouring map rows a profession takes each of the five values once.
  return (p * 7 + m) % 5;
}

std::string npcdist_table() {
  std::vector<TableCells> rows;
  for (int p = 1; p <= 58; ++p) {
    TableCells row = {number(p)};
    // One cell for each of the 76 map rows. The header below counts to 76 in a loop of its own, so
    // both bounds have to change together or the titles no longer match the columns.
    for (int m = 1; m <= 76; ++m) row.push_back(number(profession_weight(p, m)));
    rows.push_back(row);
  }
  std::string header = "Ремесло";
  for (int m = 1; m <= 76; ++m) {
    header += '\t';
    header += number(m);
  }
  return table_bytes({"Частота ремесел по картам", header}, rows);
}

// ---- texts and topics ----

std::string numbered_texts(const std::map<int, std::string>& texts, int rows, const std::vector<std::string>& header) {
  // Turns a sparse map into a full table with rows 1 to `rows`, where a number without a text gets
  // a row with the number alone. A key of 0 or above `rows` is left out without an error, so the
  // row count must cover the highest key.
  std::vector<TableCells> out;
  for (int k = 1; k <= rows; ++k) {
    const auto it = texts.find(k);
    out.push_back(it == texts.end() ? TableCells{number(k)} : TableCells{number(k), it->second});
  }
  return table_bytes(header, out);
}

// The map orders the texts by number, so the order in which they are listed does not matter. Marks
// such as %s and %d are written out as they stand; nothing is filled in here.
std::string npctext_table() {
  const std::map<int, std::string> texts = {
      {1, "Вы пьете вино из бочки. По жилам разливается сила!"},
      {2, "На дне бочонка звенит горсть монет."},
      {3, "Бочка пуста."},
      {10, "Правила просты: платите за ночлег, не деритесь и не жгите свечи зря."},
      {56, "Вы пока ничем не прославились."},
      {100, "Гильдия примет вас, если заплатите взнос."},
      {104, "Гильдия огня учит тех, кто не боится обжечься. Члены гильдии покупают у нас книги заклинаний."},
      {111, "Добро пожаловать в гильдию."},
      {115, "Вступить в гильдию огня за 50 золотых."},
      {122, "Чтобы учиться здесь, вы должны быть членом этой гильдии."},
      {123, "Не в вашем положении!"},
      {124, "Вы уже член этой гильдии."},
      {125, "У вас не хватает золота!"},
      {128, "\"Вы не соответствуете требованиям. Пока вы не будете им отвечать, вы не сможете обучаться.\""},
      {129, "Вы уже эксперт в этом навыке."},
      {130, "Вы уже мастер в этом навыке."},
      {131, "Вы уже великий магистр в этом навыке."},
      {132, "Сначала изучите сам навык, потом приходите за степенью."},
      {172, "Только члены гильдии могут войти."},
      {352, "За голову зверя %s назначена награда: %d золотых."},
      {372, "Я учу владеть мечом. Кто довел навык до четвертой ступени, того сделаю экспертом."},
      {353, "Вы убили зверя %s! Вот ваша награда: %d золотых."},
      {354, "Награда в этом месяце уже выплачена."},
      {355, "Башнекарт: у каждого игрока башня, стена, три производства и три ресурса. Карты стоят ресурсов; "
            "каждый ход производства пополняют ресурсы. Побеждает тот, кто достроит башню, соберет нужный запас "
            "ресурса или разрушит чужую башню."},
      {690, "Держите колоду. Покажите ее хозяину, и он пустит вас за стол Башнекарта. Удачи!"},
      {691, "Колоду я вам уже отдал. Другой у меня нет."},
      {667, "Вот %s, который вы потеряли. Впредь будьте осторожнее."},
      {668, "Вы ничего не потеряли."},
  };
  // Each tavern's victory conditions (texts 356-368 for taverns 108-120), from the card game's rules.
  std::map<int, std::string> all = texts;
  // House numbers give both indexes: house 108 reads card_rules[0] and writes text 356, house 120
  // reads card_rules[12] and writes text 368. The rules therefore need at least 13 entries, in the
  // order of the houses.
  for (int house = 108; house <= 120; ++house) {
    const CardRules& r = card_rules[house - 108];
    // Assigning through the index would replace a fixed text with the same number. The fixed texts
    // leave 356 to 368 free, and new ones have to do so as well.
    all[house + 248] = "Чтобы победить здесь, достройте башню до " + number(r.victory_tower) + " или соберите " +
                       number(r.victory_resources) + " любого ресурса. Начало: башня " + number(r.start_tower) +
                       ", стена " + number(r.start_wall) + ".";
  }
  return numbered_texts(all, 789, {"Номер\tТекст"});
}

// Titles for the topic numbers that kNamedNpcs hands out. The texts behind the topics are not
// linked here: the numbers of this table and of npctext_table are separate series.
std::string npctopic_table() {
  const std::map<int, std::string> titles = {
      {139, "Потерянные вещи"},
      {203, "Уроки меча"},
      {311, "Награда за голову"},
      {399, "Арена"},
      {404, "Гильдия огня"},
      {408, "Услуги"},
      {500, "Правила таверны"},
      {520, "Колода карт"},
  };
  return numbered_texts(titles, 579, {"Номер\tТема"});
}

// The numbers have gaps, and numbered_texts fills them with rows that hold only the number, up to
// row 512.
std::string quests_table() {
  const std::map<int, std::string> texts = {
      {1, "Узнать у Велимира правила таверны."},
      {2, "Соблюдать правила таверны \"Сытый гусь\"."},
      {3, "Очистить подземелье у дороги от гоблинов."},
      {64, "Получить разрешение плыть за море."},
      // The quests that the walk through the old dungeon "d01" notes (event 70 there): enough of
      // them, and long enough, to fill the quest book over three pages.
      {20, "Найти, откуда в зале старого подземелья тянет холодом, и узнать, что лежит на дне ямы посреди зала."},
      {21, "Прочесть надпись на северной стене зала и спросить летописца, кто и когда её оставил."},
      {22, "Отнести волшебнику из города флягу воды из святилища в восточной стене подземелья у дороги."},
      {23, "Выяснить, почему свет в зале подземелья то гаснет, то загорается снова, и кто зажигает факел."},
      {24, "Открыть ящики у южной стены зала, но помнить, что один из них, по слухам, с ловушкой."},
      {25, "Прогнать гоблинов из нижнего зала подземелья, чтобы дорога снова стала безопасной для купцов."},
      {26, "Вернуться к Велимиру в таверну и рассказать ему обо всём, что отряд нашёл в подземелье."},
  };
  return numbered_texts(texts, 512, {"Номер\tЗапись"});
}

// Does not use numbered_texts because each note has a third cell, its category. Rows without a
// note hold the number alone, with neither a text nor a category.
std::string autonote_table() {
  struct Note {
    const char* text;
    const char* category;
  };
  const std::map<int, Note> notes = {
      {1, {"Красное зелье лечит раны.", "potion"}},
      {2, {"Бочка вина в подземелье прибавляет силы.", "stat"}},
      {3, {"Обелиск в долине хранит первое слово.", "obelisk"}},
      {4, {"Гадалка у дороги предсказывает погоду.", "seer"}},
      {5, {"Гордей учит владеть мечом.", "teacher"}},
      {6, {"У южного берега мелко, лодки садятся на мель.", "misc"}},
  };
  std::vector<TableCells> rows;
  for (int k = 1; k <= 195; ++k) {
    const auto it = notes.find(k);
    rows.push_back(it == notes.end() ? TableCells{number(k)} : TableCells{number(k), it->second.text, it->second.category});
  }
  return table_bytes({"Номер\tЗапись\tВид"}, rows);
}

std::string awards_table() {
  const std::map<int, std::string> texts = {
      {1, "Неуплаченный штраф: %d"},
      {2, "Спас деревню от гоблинов"},
      {3, "Друг кузнеца Гордея"},
      {4, "Почетный гость таверны"},
      {5, "Победитель бочки вина"},
      {7, "Защитник южного берега"},
      {85, "Гибелей отряда: %d"},
      {86, "Наград за головы собрано: %d"},
      {87, "Сроков в тюрьме: %d"},
      {88, "Побед на арене (ученик): %d"},
      {89, "Побед на арене (боец): %d"},
      {90, "Побед на арене (мастер): %d"},
      {91, "Побед на арене (чемпион): %d"},
      {103, "Побед в Башнекарт: %lu"},
      {104, "Поражений в Башнекарт: %lu"},
  };
  std::vector<TableCells> rows;
  for (int k = 1; k <= 104; ++k) {
    const auto it = texts.find(k);
    // Unlike the other journal tables this one leaves no row without a text: a number missing from
    // the map gets a made-up title, so row 6 reads "Заслуга 6".
    const std::string text = it == texts.end() ? "Заслуга " + number(k) : it->second;
    // The last cell is the sorting order. It repeats the row number, so sorting by it keeps the
    // order of the table.
    rows.push_back({number(k), text, number(k)});
  }
  return table_bytes({"Номер\tЗаслуга\tПорядок"}, rows);
}

// The keys are also house numbers of people in kNamedNpcs: 1, 21, 22, 23 and 27. Moving a house
// there means moving its text here.
std::string trans_table() {
  const std::map<int, std::string> texts = {
      {1, "Тяжелая дверь ведет в оружейную лавку."},
      {21, "Из таверны пахнет жареным гусем."},
      {22, "Окованная дверь банка."},
      {23, "Тихие своды храма."},
      {27, "За воротами конюшни ржут лошади."},
  };
  return numbered_texts(texts, 464, {"Номер\tТекст"});
}

std::string scroll_table() {
  const std::map<int, std::string> texts = {
      {1, "Кто прочтет эти строки, тот найдет дорогу домой."},
      {2, "Берегитесь красной пробки."},
  };
  return numbered_texts(texts, 82, {"Номер\tТекст"});
}

// The row numbers are typed by hand and start at 0, where most tables here start at 1. Each row
// needs all five cells in the order of the header, since the kind of deal is told only by the
// column.
std::string merchant_table() {
  // Columns: buy, sell, repair, identify; rows by the appraisal of the item (see the game).
  const std::vector<TableCells> rows = {
      {"0", "Вам не хватает золота на %24.", "Вам не хватает золота.", "Вам не хватает золота на починку.",
       "Вам не хватает золота на опознание."},
      {"1", "%24 стоит %25 золотых.", "За %24 я дам %27 золотых.", "Починка стоит %27 золотых.", "Опознание стоит %27 золотых."},
      {"2", "Для вас %24 - всего %27 золотых.", "За %24 дам %27, не меньше.", "Починю за %27 золотых.",
       "Опознаю за %27 золотых."},
      {"3", "%24 за %27 золотых, дешевле нигде нет.", "За %24 вы получите полную цену: %27.", "Починю за %27.",
       "Опознаю за %27."},
      {"4", "Такое здесь не продают.", "Такое я не покупаю.", "Такое я не чиню.", "Такое я не опознаю."},
      {"5", "Это не продается.", "Мне это не нужно.", "Это не починить.", "Это не опознать."},
      {"6", "Краденое не продаю.", "Краденое не покупаю!", "Краденое не чиню!", "Краденое не опознаю!"},
  };
  return table_bytes({"Номер\tПокупка\tПродажа\tПочинка\tОпознание"}, rows);
}

// ---- portraits ----

struct PortraitLook {
  Rgb background, skin, hair, clothes;
  // Set for the portrait numbers that look_of counts as female; portrait_of then draws the hair
  // down beside the face.
  bool long_hair;
};

// Derives the whole look from the number alone, so a portrait comes out the same on every run.
// These ranges have to agree with the ones listed in demo_npc_portrait_numbers.
PortraitLook look_of(int n) {
  const bool female = (n >= 201 && n <= 250) || (n >= 360 && n <= 387) || (n >= 460 && n <= 490) || (n >= 530 && n <= 550);
  const Rgb skins[4] = {{236, 196, 160}, {214, 170, 130}, {180, 130, 95}, {245, 215, 185}};
  const Rgb hairs[5] = {{60, 40, 25}, {150, 100, 50}, {220, 190, 120}, {40, 40, 40}, {170, 170, 170}};
  const Rgb clothes[6] = {{120, 40, 40}, {40, 90, 140}, {60, 110, 60}, {110, 90, 50}, {90, 60, 120}, {140, 120, 90}};
  // The background tells the groups of numbers apart: below 300, 300 to 399, 400 to 499, and 500
  // upwards.
  const int group = n >= 500 ? 3 : n >= 400 ? 2 : n >= 300 ? 1 : 0;
  const Rgb backgrounds[4] = {{70, 80, 100}, {90, 70, 60}, {60, 90, 80}, {80, 70, 100}};
  // The divisors make the colours change at different paces: skin with each number, clothes every
  // three, hair every four. Number 205 gets skin 205 % 4 = 1, hair 51 % 5 = 1 and clothes 68 % 6 =
  // 2. Looks can repeat: 3 and 23 come out alike.
  return {backgrounds[group], skins[n % 4], hairs[(n / 4) % 5], clothes[(n / 3) % 6], female};
}

// Paints from back to front into one indexed picture: background, body, hair, face, features,
// frame. A later step covers an earlier one, so the order of the steps decides what is seen.
Texture8 portrait_of(int n) {
  const PortraitLook l = look_of(n);
  Texture8 t;
  t.width = 63;
  t.height = 73;
  t.pixels.assign(size_t(t.width * t.height), 1);
  t.palette[0] = {0, 0, 0};
  t.palette[1] = l.background;
  t.palette[2] = l.skin;
  t.palette[3] = l.hair;
  t.palette[4] = l.clothes;
  t.palette[5] = {30, 30, 30};     // eyes and mouth
  t.palette[6] = {200, 190, 160};  // frame
  // Points outside the picture are dropped, so a shape may run over the edge without writing into
  // the next row or past the buffer.
  auto set = [&](int x, int y, uint8_t c) {
    if (x >= 0 && y >= 0 && x < t.width && y < t.height) t.pixels[size_t(y * t.width + x)] = c;
  };
  const int cx = 31, cy = 30;
  for (int y = 0; y < t.height; ++y)
    for (int x = 0; x < t.width; ++x) {
      // The tests below use whole numbers, with the ellipses measured in percent of their radii,
      // where 100 is the rim. The shoulders start at row 53, 18 pixels to each side of the middle,
      // and widen until they fill the picture from row 62 down.
      const int dx = x - cx, dy = y - cy;
      // Shoulders and body.
      if (y > 52 && (x - cx) * (x - cx) < (y - 40) * (y - 40) * 2) set(x, y, 4);
      // Hair behind the head, long for women.
      if (dx * dx * 100 / (17 * 17) + dy * dy * 100 / (20 * 20) <= 100 && dy < 0) set(x, y, 3);
      // Fills columns 14 to 48 of rows 30 to 55. It comes after the body, so the hair falls over
      // the top of the shoulders, and before the face, so only the parts beside and below the face
      // remain.
      if (l.long_hair && dx * dx <= 17 * 17 && dy >= 0 && dy < 26) set(x, y, 3);
      // The face.
      if (dx * dx * 100 / (13 * 13) + (dy - 3) * (dy - 3) * 100 / (17 * 17) <= 100) set(x, y, 2);
    }
  // Eyes and mouth.
  for (int d : {-5, 5}) {
    set(cx + d, cy, 5);
    set(cx + d + 1, cy, 5);
  }
  // Nine pixels in row 40, well inside the face, whose ellipse spans rows 16 to 50.
  for (int x = cx - 4; x <= cx + 4; ++x) set(x, cy + 10, 5);
  // A one-pixel frame.
  for (int x = 0; x < t.width; ++x) {
    set(x, 0, 6);
    set(x, t.height - 1, 6);
  }
  // The frame comes last because the body reaches the side and bottom edges and would otherwise
  // cover it.
  for (int y = 0; y < t.height; ++y) {
    set(0, y, 6);
    set(t.width - 1, y, 6);
  }
  return t;
}

}  // namespace

// The names are the file names under which the tables are stored; each call builds all the tables
// afresh.
std::vector<TextTable> make_npc_text_tables() {
  return {{"npcdata.txt", npcdata_table()},   {"npcgreet.txt", npcgreet_table()}, {"npcgroup.txt", npcgroup_table()},
          {"npcnews.txt", npcnews_table()},   {"npcnames.txt", npcnames_table()}, {"npcprof.txt", npcprof_table()},
          {"npcdist.txt", npcdist_table()},   {"npctext.txt", npctext_table()},   {"npctopic.txt", npctopic_table()},
          {"quests.txt", quests_table()},     {"autonote.txt", autonote_table()}, {"awards.txt", awards_table()},
          {"trans.txt", trans_table()},       {"scroll.txt", scroll_table()},     {"merchant.txt", merchant_table()}};
}

std::vector<int> demo_npc_portrait_numbers() {
  std::vector<int> out;
  // Both ends of each pair are included, and the pairs do not overlap, so no number is entered
  // twice. Together they give 345 portraits.
  const int ranges[][2] = {{1, 100}, {101, 132}, {201, 250}, {300, 330}, {360, 387}, {400, 430}, {460, 490}, {500, 520}, {530, 550}};
  for (const auto& r : ranges)
    for (int n = r[0]; n <= r[1]; ++n) out.push_back(n);
  // Makes sure that each named person has a picture even when the number lies outside the ranges,
  // such as 150. All the present ones lie inside, so nothing is added now; the search prevents
  // duplicates.
  for (const NamedNpc& n : kNamedNpcs)
    if (std::find(out.begin(), out.end(), n.portrait) == out.end()) out.push_back(n.portrait);
  // Numbers added by the loop above land at the end, so the list is sorted to keep it ascending.
  std::sort(out.begin(), out.end());
  return out;
}

std::vector<NamedTexture> make_npc_portraits() {
  std::vector<NamedTexture> out;
  for (int n : demo_npc_portrait_numbers()) {
    char name[16];
    // Pads to three digits, so portrait 5 is named "npc005". The buffer of 16 leaves ample room
    // for the highest number, 550.
    std::snprintf(name, sizeof name, "npc%03u", unsigned(n));
    out.push_back({name, portrait_of(n)});
  }
  return out;
}

}  // namespace datagen
