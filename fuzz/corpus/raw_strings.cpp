auto a = R"(/* kept */ // kept)";
auto b = u8R"xy(")" )" // )xy"; // gone
auto c = LR"(
/* multi
 line */)"; /* gone */
auto d = R"a\(x)a\"; // not raw
auto e = uR"(\)"; int f;
