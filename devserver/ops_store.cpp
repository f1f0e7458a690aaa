// The store: a demo catalogue of services and physical goods, checkout of a cart into an order,
// the order's payment page and its status. The payment page stands in for a payment provider: it
// is served on the back end's own port with a pay and a fail button, which redirect to
// success.html or fail.html as a provider's page would. The last page a browser reached for an
// order is kept, so an app that cannot watch the browser asks /pay/<id>/location.
#include <fmt/format.h>

#include <set>

#include "devserver/crypto.h"
#include "devserver/long_texts.h"
#include "devserver/ops.h"
#include "devserver/users.h"
#include "devserver/validate.h"

namespace lumora::devserver {
namespace {

// Serves a shop from a catalogue built in code, turns a cart into a stored order and plays the
// payment provider for it. GetStore and Checkout build the catalogue separately, so PriceOrder
// takes prices from the server's copy and not from the client. Checkout writes a store_orders row
// and returns an address holding the order id and its key; the pay pages find the order by that
// pair through PageOrder, while OrderStatus checks the owner instead. The row is the state they
// share: Pay sets paid, PaymentPage and Outcome move last_page, and Location and OrderStatus
// report them to the app.
constexpr const char* kStoreSchema = R"sql(
CREATE TABLE IF NOT EXISTS store_orders(
  id INTEGER PRIMARY KEY,
  user_id INTEGER NOT NULL,
  pay_key TEXT NOT NULL,
  goods_js TEXT NOT NULL,
  self_delivery INTEGER NOT NULL,
  city TEXT NOT NULL DEFAULT '',
  street TEXT NOT NULL DEFAULT '',
  building TEXT NOT NULL DEFAULT '',
  corp TEXT NOT NULL DEFAULT '',
  flat TEXT NOT NULL DEFAULT '',
  zip_code TEXT NOT NULL DEFAULT '',
  total_rub INTEGER NOT NULL DEFAULT 0,
  total_coins INTEGER NOT NULL DEFAULT 0,
  paid INTEGER NOT NULL DEFAULT 0,
  last_page TEXT NOT NULL DEFAULT '',
  created_at INTEGER NOT NULL DEFAULT 0
);
)sql";

// The error texts in PriceOrder spell out both 99 and 50, so a changed limit needs its text
// changed too.
constexpr int64_t kMaxAmount = 99;
constexpr size_t kMaxLines = 50;
// Counted in bytes, since Checkout compares it with std::string::size(): 128 bytes hold 128 Latin
// letters but only 64 Cyrillic ones in UTF-8.
constexpr size_t kMaxAddressField = 128;

// A surcharge of 0 leaves add_to_price out of the object altogether; PriceOrder reads the absent
// key as 0.
Json Value(const char* id, const char* value, int64_t add = 0) {
  Json v{{"id", id}, {"value", value}};
  if (add != 0) v["add_to_price"] = add;
  return v;
}
// The tier id is a number here, while goods and option value ids are text. PriceOrder therefore
// compares it with the client's price_id in text form. Roubles and coins are two separate sums of
// the same tier, each added up on its own.
Json Tier(int64_t id, int64_t rub, int64_t coins) { return Json{{"id", id}, {"rub", rub}, {"coins", coins}}; }

// The demo catalogue: three services and four physical goods; pictures from the media area.
Json Catalogue(const std::function<std::string(std::string_view)>& media) {
  // Whatever is added here has to fit PriceOrder, which reads prices, rub, coins and the values of
  // an option with at(), so a missing one throws. The options key itself may be absent. Goods ids
  // must differ, because FindGoods stops at the first match.
  Json goods = Json::array();
  auto add = [&goods](Json g) { goods.push_back(std::move(g)); };
  add(Json{{"id", "1"},
           {"title", "Премиум на месяц"},
           {"short_descr", "Розыгрыши без рекламы и двойные монеты за просмотры"},
           {"full_descr",
            "Премиум-подписка на 30 дней: регистрация в розыгрышах без рекламы, 10 монет за каждый "
            "просмотр рекламы на странице монет и рамка на фото профиля."},
           {"goods_type", "digital"},
           {"images", Json::array({media("banner1.jpg")})},
           {"prices", Json::array({Tier(1, 299, 30)})}});
  // The gift value carries a surcharge: tier 2 with value 202 costs 2490 + 100 = 2590 roubles, and
  // the coins stay at 250.
  add(Json{{"id", "2"},
           {"title", "Премиум на год"},
           {"short_descr", "Двенадцать месяцев премиума со скидкой"},
           {"full_descr", "Премиум-подписка на 365 дней. Выгоднее, чем двенадцать месяцев по отдельности."},
           {"goods_type", "digital"},
           {"images", Json::array({media("banner2.jpg"), media("banner3.jpg")})},
           {"prices", Json::array({Tier(2, 2490, 250)})},
           {"options", Json::array({Json{{"id", "20"},
                                         {"title", "Кому"},
                                         {"values", Json::array({Value("201", "Себе"),
                                                                 Value("202", "В подарок", 100)})}}})}});
  // The extra price field repeats the roubles of the only tier. PriceOrder charges from prices
  // alone, so the two have to be kept equal by hand.
  add(Json{{"id", "3"},
           {"title", "10 бесплатных регистраций"},
           {"short_descr", "Регистрация в десяти розыгрышах без рекламы"},
           {"full_descr", "Десять регистраций в любых розыгрышах без просмотра рекламы."},
           {"goods_type", "digital"},
           {"images", Json::array({media("play3.jpg")})},
           {"price", 149},
           {"prices", Json::array({Tier(3, 149, 149)})}});
  // Two tiers trade roubles for coins, and surcharges from both options add up. Two XL shirts in
  // black at price_id 11 come to (1200 + 100 + 50) * 2 = 2700 roubles and 120 * 2 = 240 coins.
  add(Json{
      {"id", "11"},
      {"title", "Футболка Lumora"},
      {"short_descr", "Хлопок, четыре размера"},
      {"full_descr", "Футболка из плотного хлопка с логотипом Lumora. Доставка почтой по России."},
      {"goods_type", "goods"},
      {"images", Json::array({media("play5.jpg"), media("play6.jpg"), media("play7.jpg")})},
      {"prices", Json::array({Tier(11, 1200, 120), Tier(12, 1000, 300)})},
      {"options",
       Json::array({Json{{"id", "30"},
                         {"title", "Размер"},
                         {"values", Json::array({Value("301", "S"), Value("302", "M"), Value("303", "L"),
                                                 Value("304", "XL", 100)})}},
                    Json{{"id", "31"},
                         {"title", "Цвет"},
                         {"values", Json::array({Value("311", "Белый"), Value("312", "Чёрный", 50)})}}})}});
  // Option value ids must be unique within one product, across its options as well: an order line
  // lists bare value ids without naming the option, and PriceOrder adds the surcharge of every
  // value that matches.
  add(Json{{"id", "12"},
           {"title", "Кружка Lumora"},
           {"short_descr", "Керамика, 350 мл"},
           {"full_descr", "Керамическая кружка на 350 мл. Можно мыть в посудомоечной машине."},
           {"goods_type", "goods"},
           {"images", Json::array({media("play8.jpg")})},
           {"prices", Json::array({Tier(21, 500, 50), Tier(22, 400, 150)})},
           {"options", Json::array({Json{{"id", "40"},
                                         {"title", "Рисунок"},
                                         {"values", Json::array({Value("41", "Логотип"),
                                                                 Value("42", "Колесо фортуны", 100)})}}})}});
  // A product without options still needs an options list in its order line, and that list has to
  // be empty: any value in it would be unknown here.
  add(Json{{"id", "13"},
           {"title", "Рюкзак городской"},
           {"short_descr", "20 литров, отделение для ноутбука"},
           {"full_descr", "Городской рюкзак на 20 литров с мягким отделением для ноутбука до 15 дюймов."},
           {"goods_type", "goods"},
           {"images", Json::array({media("play9.jpg"), media("play10.jpg")})},
           {"prices", Json::array({Tier(31, 3500, 350), Tier(32, 3000, 800), Tier(33, 2500, 1500)})}});
  add(Json{
      {"id", "14"},
      {"title", "Большой набор виниловых наклеек с героями розыгрышей, колесом фортуны и логотипом Lumora"},
      {"short_descr",
       "Двенадцать наклеек для ноутбука, телефона и бутылки: не боятся воды, не выцветают на солнце и "
       "снимаются без следа"},
      {"full_descr",
       "Двенадцать виниловых наклеек размером от 3 до 8 сантиметров. Каждая наклейка вырезана по контуру, "
       "покрыта защитной плёнкой и держится на гладких поверхностях годами. В наборе: колесо фортуны, "
       "кубок победителя, подарочная коробка, монеты, логотип Lumora и семь героев розыгрышей."},
      {"goods_type", "goods"},
      {"images", Json::array({media("play11.jpg")})},
      {"prices", Json::array({Tier(41, 150, 15)})}});
  return goods;
}

// The result points into the goods array passed in, so it is valid only while that array lives and
// is not changed. Null means no product has this id.
const Json* FindGoods(const Json& goods, const std::string& id) {
  for (const auto& g : goods)
    if (AsTextAt(g, "id") == id) return &g;
  return nullptr;
}

// Sums over the whole cart. The two flags record which kinds of goods were met; Checkout uses
// physical to decide whether a postal address is required.
struct Totals {
  int64_t rub = 0, coins = 0;
  bool digital = false, physical = false;
};

// Checks goods_js against the catalogue and adds up the order; why names the rule on failure.
std::optional<Totals> PriceOrder(const Json& catalogue, const std::string& goodsJs, std::string& why) {
  // Text that does not parse, a value that is not an object and an object without goods all end as
  // a null lines pointer, so a single test below refuses them together with an empty or too long
  // list.
  auto parsed = ParseJson(goodsJs);
  const Json* lines = parsed && parsed->is_object() ? Find(*parsed, "goods") : nullptr;
  if (!lines || !lines->is_array() || lines->empty() || lines->size() > kMaxLines) {
    why = "goods_js: not a list of 1 to 50 goods";
    return std::nullopt;
  }
  Totals t;
  for (const auto& line : *lines) {
    // The object test comes first because the id is looked up by key. A line that is not an object
    // gets no id, then no product, and is refused before the later lookups in line.
    const auto id = line.is_object() ? AsTextAt(line, "id") : std::nullopt;
    const Json* goods = id ? FindGoods(catalogue, *id) : nullptr;
    if (!goods) {
      why = "goods_js: unknown product";
      return std::nullopt;
    }
    const Json* amount = Find(line, "amount");
    // An absent amount and one that is not an integer both leave count empty, so neither falls
    // back to 1.
    const auto count = amount ? AsInt(*amount) : std::nullopt;
    if (!count || *count < 1 || *count > kMaxAmount) {
      why = "goods_js: amount is not 1 to 99";
      return std::nullopt;
    }
    const auto priceId = AsTextAt(line, "price_id");
    // Searched only among this product's own tiers: price_id 21 belongs to the mug and is refused
    // on a line for the T-shirt. An absent price_id matches nothing and is refused the same way.
    const Json* tier = nullptr;
    for (const auto& p : goods->at("prices"))
      if (priceId && TextFormAt(p, "id") == *priceId) tier = &p;
    if (!tier) {
      why = "goods_js: unknown price_id";
      return std::nullopt;
    }
    int64_t add = 0;
    const Json* options = Find(line, "options");
    // The key is required even when nothing was chosen; an empty list passes and leaves add at 0.
    if (!options || !options->is_array()) {
      why = "goods_js: options is not a list";
      return std::nullopt;
    }
    for (const auto& chosen : *options) {
      // Tracked per chosen value, so one unknown id refuses the whole order instead of being
      // dropped without its surcharge.
      bool known = false;
      if (const Json* own = Find(*goods, "options"))
        for (const auto& option : *own)
          for (const auto& v : option.at("values"))
            if (chosen.is_string() && AsTextAt(v, "id") == chosen.get<std::string>()) {
              known = true;
              add += IntOrText(v.value("add_to_price", Json(0))).value_or(0);
            }
      if (!known) {
        why = "goods_js: unknown option value";
        return std::nullopt;
      }
    }
    // The surcharge belongs to one piece, so it is added before multiplying by the amount. It
    // raises roubles only; coins come from the tier alone.
    t.rub += (tier->at("rub").get<int64_t>() + add) * *count;
    t.coins += tier->at("coins").get<int64_t>() * *count;
    (AsTextAt(*goods, "goods_type") == "digital" ? t.digital : t.physical) = true;
  }
  // Can only be judged after the loop, when all lines have been seen. Two different services are
  // refused as well, through the line count, although no physical product is present.
  if (t.digital && (t.physical || lines->size() > 1)) {
    why = "goods_js: a service is ordered alone";
    return std::nullopt;
  }
  return t;
}

// The member order matters: FindOrder fills this struct by position, with the four integers first,
// then the two strings, then the flag.
struct Order {
  int64_t id = 0, userId = 0, rub = 0, coins = 0;
  std::string key, lastPage;
  bool paid = false;
};

std::optional<Order> FindOrder(Database& db, int64_t id) {
  auto st = db.Prepare(
      "SELECT id, user_id, pay_key, total_rub, total_coins, paid, last_page FROM store_orders WHERE id = ?");
  st.Bind(1, id);
  if (!st.Step()) return std::nullopt;
  // Column numbers follow the SELECT, not the struct, which is why they jump: pay_key is column 2
  // but comes fifth here, and paid is column 5 but comes last. Changing either list means
  // renumbering this line.
  return Order{st.Int(0), st.Int(1), st.Int(3), st.Int(4), st.Text(2), st.Text(6), st.Int(5) == 1};
}

// The order of a payment page's address, when its key matches.
std::optional<Order> PageOrder(PageContext& ctx) {
  // The first capture is the order number in the address. A bad number, an unknown order and a
  // wrong key all give nullopt, so callers answer each of them with the same 404 page.
  auto id = ctx.captures.empty() ? std::nullopt : PositiveId(ctx.captures[0]);
  auto order = id ? FindOrder(ctx.db, *id) : std::nullopt;
  if (!order || order->key != ctx.Query("key")) return std::nullopt;
  return order;
}

// Needs only the id and key of the order, which is why Checkout can pass one with nothing else
// filled in. The page part goes before the query: order 5 with "/fail" gives
// origin/pay/5/fail?key=...
std::string PayUrl(const std::string& origin, const Order& o, std::string_view page = {}) {
  return fmt::format("{}/pay/{}{}?key={}", origin, o.id, page, o.key);
}

// Overwrites the previous address, so the row holds the latest page and no history.
void SetLastPage(Database& db, const Order& o, const std::string& url) {
  auto st = db.Prepare("UPDATE store_orders SET last_page = ? WHERE id = ?");
  st.Bind(1, url).Bind(2, o.id);
  st.Run();
}

// The title is used twice, for the title element and the heading. Braces of the style sheet are
// doubled because fmt reads single ones as fields. Title and body go in unescaped, so callers must
// pass finished markup.
std::string Html(std::string_view title, std::string_view body) {
  return fmt::format(
      "<!DOCTYPE html><html lang=\"ru\"><head><meta charset=\"utf-8\"><meta name=\"viewport\" "
      "content=\"width=device-width\"><title>{0}</title><style>body{{font-family:sans-serif;max-width:32em;"
      "margin:2em auto;padding:0 1em}}a.btn{{display:inline-block;padding:.8em "
      "1.6em;margin:.4em;border-radius:"
      ".4em;color:#fff;text-decoration:none}}.pay{{background:#2a7}}.fail{{background:#c44}}</style></head>"
      "<body><h1>{0}</h1>{1}</body></html>",
      title, body);
}

PageReply NotFound() {
  return PageReply{404, Html("Страница не найдена", "<p>Нет такого заказа.</p>"), {}, {}, "not found"};
}

OpResult GetStore(OpContext& ctx) {
  // The lambda keeps a reference to ctx, which is fine because Catalogue calls it before returning
  // and does not store it.
  Json reply{{"goods", Catalogue([&ctx](std::string_view name) { return MediaUrl(ctx, name); })}};
  // Changes the texts of this reply only; Checkout builds its own catalogue, so the setting does
  // not reach pricing.
  if (ctx.settings.longTexts) LengthenDemoTexts(reply["goods"]);
  // The pages' addresses on the port the request came in on, like the pictures.
  std::string origin = MediaUrl(ctx, "x");
  // Cuts the address of a made-up picture down to what stands before the last "/media/".
  // MediaUrl's result has to contain that part: otherwise rfind gives npos and resize throws.
  origin.resize(origin.rfind("/media/"));
  reply["pay_rules_title"] = "Правила оплаты и возврата";
  reply["pay_rules_link"] = origin + "/pay/rules.html";
  reply["pay_credentials_title"] = "Реквизиты продавца";
  reply["pay_credentials_link"] = origin + "/pay/credentials.html";
  return OpResult::Ok(std::move(reply));
}

OpResult Checkout(OpContext& ctx) {
  if (!ctx.Has("goods_js")) return OpResult::Bad("goods_js missing");
  // Only the presence of the file part is required here; the order is priced and stored from the
  // goods_js value.
  if (!ctx.request.File("goods")) return OpResult::Bad("goods file part missing");
  const std::string selfDelivery = ctx.Value("self_delivery");
  if (selfDelivery != "0" && selfDelivery != "1") return OpResult::Bad("self_delivery is not 0 or 1");
  const Json catalogue = Catalogue([&ctx](std::string_view name) { return MediaUrl(ctx, name); });
  std::string why;
  auto totals = PriceOrder(catalogue, ctx.Value("goods_js"), why);
  if (!totals) return OpResult::Bad(why);
  // This order is relied on three times: by the indexes of the required fields, by the column list
  // of the INSERT and by the parameter numbers 5 to 10.
  static constexpr const char* kAddress[] = {"city", "street", "building", "corp", "flat", "zip_code"};
  std::vector<std::string> address;
  for (const char* key : kAddress) {
    // With self_delivery 1 the address sent by the client is ignored and six empty strings are
    // stored. The same message answers a field that is too long and one that IsCleanText refuses.
    std::string v = selfDelivery == "0" ? ctx.Value(key) : std::string();
    if (v.size() > kMaxAddressField || !IsCleanText(v)) return OpResult::Bad(std::string(key) + " too long");
    address.push_back(std::move(v));
  }
  // Indexes 0, 1, 2 and 5 are city, street, building and zip_code; corp and flat may stay empty
  // because not every address has them. An order for a service skips this check even with
  // self_delivery 0.
  if (selfDelivery == "0" && totals->physical)
    for (size_t i : {0u, 1u, 2u, 5u})
      if (address[i].empty())
        return OpResult::Bad(std::string(kAddress[i]) + " missing for delivery by post");
  auto ins = ctx.db.Prepare(
      "INSERT INTO store_orders(user_id, pay_key, goods_js, self_delivery, city, street, building, corp, "
      "flat, "
      "zip_code, total_rub, total_coins, created_at) VALUES(?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)");
  // Stored with the order and repeated in its pay address. The pay pages ask for no user, so this
  // key is what opens them.
  const std::string key = RandomHex(12);
  ins.Bind(1, *ctx.userId).Bind(2, key).Bind(3, ctx.Value("goods_js")).Bind(4, selfDelivery == "1" ? 1 : 0);
  // The address takes parameters 5 to 10, so the totals and the time continue at 11.
  for (int i = 0; i < 6; ++i) ins.Bind(5 + i, address[static_cast<size_t>(i)]);
  ins.Bind(11, totals->rub).Bind(12, totals->coins).Bind(13, ctx.now);
  ins.Run();
  Order o;
  // Has to be read right after the insert, before another insert on this connection changes it.
  o.id = ctx.db.LastInsertId();
  o.key = key;
  std::string origin = MediaUrl(ctx, "x");
  origin.resize(origin.rfind("/media/"));
  return OpResult::Ok(Json{{"id", std::to_string(o.id)}, {"pay_url", PayUrl(origin, o)}});
}

OpResult OrderStatus(OpContext& ctx) {
  auto id = PositiveId(ctx.Value("id"));
  if (!id) return OpResult::Bad("id is not a positive id");
  auto order = FindOrder(ctx.db, *id);
  // Another user's order gets the same answer as a missing one, so the reply does not reveal that
  // the id exists.
  if (!order || order->userId != *ctx.userId)
    return OpResult::Fail(err::kNotFound, "no such order of this user");
  auto user = FindUserById(ctx.db, *ctx.userId);
  // new_coins_amount is the user's current balance, not the coins of this order, and falls back to
  // 0 when the user row is gone. Numbers and the flag are sent as text.
  return OpResult::Ok(Json{{"id", std::to_string(order->id)},
                           {"payed", order->paid ? "1" : "0"},
                           {"new_coins_amount", std::to_string(user ? user->coins : 0)}});
}

PageReply PaymentPage(PageContext& ctx) {
  auto order = PageOrder(ctx);
  if (!order) return NotFound();
  const std::string url = PayUrl(ctx.origin, *order);
  // Recorded before the paid test, so reopening this page after paying moves last_page from the
  // success page back to the payment page.
  SetLastPage(ctx.db, *order, url);
  if (order->paid)
    return PageReply{200,
                     Html("Заказ оплачен", fmt::format("<p>Заказ № {} уже оплачен.</p>", order->id)),
                     {},
                     {},
                     "payment page (paid)"};
  const std::string body = fmt::format(
      "<p>Заказ № {0}</p><p>К оплате: <b>{1} руб.</b></p><p>Это тестовая страница оплаты: деньги не "
      "списываются.</p><p><a class=\"btn pay\" id=\"pay\" href=\"{2}\">Оплатить</a> <a class=\"btn fail\" "
      "id=\"fail\" href=\"{3}\">Отказаться</a></p>",
      order->id, order->rub, PayUrl(ctx.origin, *order, "/pay"), PayUrl(ctx.origin, *order, "/fail"));
  return PageReply{200, Html("Оплата заказа", body), {}, {}, "payment page"};
}

// Handles both buttons. Only success writes to the row, and doing so twice changes nothing more; a
// refusal leaves paid as it was, so an order already paid stays paid.
PageReply Pay(PageContext& ctx, bool success) {
  auto order = PageOrder(ctx);
  if (!order) return NotFound();
  if (success) {
    auto st = ctx.db.Prepare("UPDATE store_orders SET paid = 1 WHERE id = ?");
    st.Bind(1, order->id);
    st.Run();
  }
  PageReply r;
  // last_page is not touched here. It changes when the browser follows the redirect and Outcome
  // runs: for order 5 it goes from /pay/5 straight to /pay/5/success.html, never holding
  // /pay/5/pay.
  r.location = PayUrl(ctx.origin, *order, success ? "/success.html" : "/fail.html");
  r.outcome = success ? "paid" : "payment refused";
  return r;
}

PageReply Outcome(PageContext& ctx, bool success) {
  auto order = PageOrder(ctx);
  if (!order) return NotFound();
  SetLastPage(ctx.db, *order, PayUrl(ctx.origin, *order, success ? "/success.html" : "/fail.html"));
  if (success)
    return PageReply{
        200, Html("Оплата прошла", "<p>Спасибо! Вернитесь в приложение.</p>"), {}, {}, "success page"};
  return PageReply{
      200, Html("Оплата не прошла", "<p>Заказ не оплачен. Вернитесь в приложение.</p>"), {}, {}, "fail page"};
}

// The url is empty until the payment page has been opened for the first time, because Checkout
// leaves last_page at its default. Asking does not change it.
PageReply Location(PageContext& ctx) {
  auto order = PageOrder(ctx);
  if (!order) return NotFound();
  return PageReply{
      200, Dump(Json{{"url", order->lastPage}}), "application/json; charset=utf-8", {}, "location"};
}

}  // namespace

void RegisterStoreArea(Registry& registry) {
  // The schema creates the table only if it does not exist, so a column added there does not reach
  // a database that already has store_orders.
  registry.AddSchema(kStoreSchema);
  registry.AddUserTable("store_orders", "user_id");
  registry.AddOp(OpCode::get_store, Access::Anyone, GetStore);
  // Checkout and OrderStatus dereference ctx.userId without testing it, so both depend on SignedIn
  // access. GetStore does not use it and is open to anyone.
  registry.AddOp(OpCode::checkout_store_cart, Access::SignedIn, Checkout);
  registry.AddOp(OpCode::get_order_status, Access::SignedIn, OrderStatus);
  registry.AddPage(R"(/pay/rules\.html)", [](PageContext&) {
    return PageReply{200,
                     Html("Правила оплаты и возврата",
                          "<p>Оплата банковской картой на странице платёжной системы. Цифровые услуги "
                          "подключаются сразу после оплаты, товары отправляются почтой в течение 5 рабочих "
                          "дней. Возврат — в течение 14 дней по обращению в поддержку.</p>"),
                     {},
                     {},
                     "rules"};
  });
  registry.AddPage(R"(/pay/credentials\.html)", [](PageContext&) {
    return PageReply{
        200,
        Html("Реквизиты продавца",
             "<p>ООО «Люмора», ИНН 7700000000, ОГРН 1007700000000, 123456, Москва, ул. Примерная, "
             "д. 1.</p>"),
        {},
        {},
        "credentials"};
  });
  // The group becomes captures[0] in PageOrder. Nine digits at most keep the number below
  // 1,000,000,000, and requiring digits keeps rules.html and credentials.html apart from order
  // pages.
  registry.AddPage(R"(/pay/([0-9]{1,9}))", PaymentPage);
  registry.AddPage(R"(/pay/([0-9]{1,9})/pay)", [](PageContext& ctx) { return Pay(ctx, true); });
  registry.AddPage(R"(/pay/([0-9]{1,9})/fail)", [](PageContext& ctx) { return Pay(ctx, false); });
  registry.AddPage(R"(/pay/([0-9]{1,9})/success\.html)", [](PageContext& ctx) { return Outcome(ctx, true); });
  registry.AddPage(R"(/pay/([0-9]{1,9})/fail\.html)", [](PageContext& ctx) { return Outcome(ctx, false); });
  registry.AddPage(R"(/pay/([0-9]{1,9})/location)", Location);
}

}  // namespace lumora::devserver
