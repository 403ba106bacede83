// FVG: byte layouts written out by hand, round trips of every record kind,
// code tables, the library form, and damaged input.

#include "qob/graphic/ImageDataFVG.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "qob/Vector2D.h"
#include "runtime/Error.h"
#include "tests/support/TestSupport.h"

using qob::GraphicsCommandList;
using qob::ImageData;
using qob::ImageDataFVG;
using qob::ImageDataPtr;
using qob::TextData;
using qob::TextDataFormat;
using runtime::ByteArray;
using runtime::GraphicsCommand;
using runtime::Matrix;
using Bytes = std::vector<uint8_t>;
using Kind = GraphicsCommand::Kind;

namespace {

// The new array is read from its first byte, so callers can hand the result straight to a reader
// without setting the position.
ByteArray fromBytes(const Bytes& bytes) { return ByteArray(bytes); }

// Gives the whole written buffer, whatever the read position is, so layouts can be compared byte
// for byte with a list written out by hand.
Bytes writeImage(const ImageData& image) { return ImageDataFVG::write(image).bytes(); }

GraphicsCommand solid(uint32_t color, double alpha) {
    GraphicsCommand c;
    c.kind = Kind::SOLID_FILL;
    c.color = color;
    c.alpha = alpha;
    return c;
}

// Winding is left at the command's default; tests that care about it set it on the returned
// command. The command list and the number list are stored with separate counts, so either may be
// empty.
GraphicsCommand path(std::vector<int> commands, std::vector<double> data) {
    GraphicsCommand c;
    c.kind = Kind::PATH;
    c.commands = std::move(commands);
    c.data = std::move(data);
    return c;
}

// Wraps one command list as the only entity of an image with no name, metadata or frames. The
// written form is then a fixed head, the commands and a zero frame count, which is the frame that
// imageAround builds by hand.
ImageData withCommands(GraphicsCommandList list) {
    ImageData image;
    image.Entities.emplace();
    image.Entities->push_back(std::move(list));
    return image;
}

// The single command of a one-list image, after a write and read.
std::optional<GraphicsCommand> roundTripCommand(const GraphicsCommand& c) {
    // The array that write returns is read at once, with no setPosition(0) between, so this also
    // relies on write handing it back positioned at its start.
    ByteArray bytes = ImageDataFVG::write(withCommands({c}));
    ImageDataPtr back = ImageDataFVG::read(bytes);
    // A reader that takes fewer bytes than the writer put out may still give a plausible command,
    // so the leftover count is checked as well.
    EXPECT_EQ(bytes.bytesAvailable(), 0u);
    const auto& list = std::get<GraphicsCommandList>(back->Entities->at(0));
    EXPECT_EQ(list.size(), 1u);
    return list.at(0);
}

// The bytes of a one-list image around the given command bytes.
Bytes imageAround(const Bytes& commandBytes, uint16_t commandCount = 1) {
    // The head is version 1, a name of length 0, no metadata, an entity count of 1, entity kind 1
    // for a command list, and the command count. Numbers are little endian. Only the low byte of
    // commandCount is stored and the high byte is fixed at 0, so keep the count at 255 or below.
    Bytes b = {0x01, 0x00, 0x00, 0x00, 0x01, 0x00, 0x01, static_cast<uint8_t>(commandCount), 0x00};
    for (uint8_t byte : commandBytes) b.push_back(byte);
    // These two zero bytes are the frame count, which comes after the last entity.
    b.push_back(0x00);
    b.push_back(0x00);
    return b;
}

// The count has to match the number of commands in the given bytes. If it is too low, the rest is
// taken for the frame count and what follows, and the check for leftover bytes is there to notice.
GraphicsCommandList readCommands(const Bytes& commandBytes, uint16_t count = 1) {
    ByteArray in = fromBytes(imageAround(commandBytes, count));
    ImageDataPtr image = ImageDataFVG::read(in);
    EXPECT_EQ(in.bytesAvailable(), 0u);
    // The list is returned by value because the image that owns it goes away at the end of this
    // function.
    return std::get<GraphicsCommandList>(image->Entities->at(0));
}

// An image using every record kind, with values that f32 holds exactly.
ImageDataPtr richImage() {
    // Both the round trip test and the truncation test use this image, so a record added here is
    // also cut at each of its bytes. Values must stay exact in 32 bits, since the results are
    // compared with EXPECT_EQ: 0.25 or -2.25 will do, 0.1 would not.
    auto image = std::make_shared<ImageData>(std::string("shark"));
    image->Metadata = qob::Dict::create();
    image->Metadata->set("author", "studio");
    image->Metadata->set("anchor", std::make_shared<qob::Vector2D>(1.5, -2.25));

    GraphicsCommand gradient;
    gradient.kind = Kind::GRADIENT_FILL;
    gradient.gradient.type = runtime::GradientType::RADIAL;
    gradient.gradient.spread = runtime::SpreadMethod::REPEAT;
    gradient.gradient.interpolation = runtime::InterpolationMethod::LINEAR_RGB;
    gradient.gradient.focalPointRatio = -0.5;
    gradient.gradient.matrix = Matrix(0.5, 0.25, -0.25, 0.5, 100, 50);
    gradient.gradient.colors = {0xFF0000, 0x0000FF};
    gradient.gradient.alphas = {1, 0.5};
    gradient.gradient.ratios = {0, 255};

    GraphicsCommand stroke;
    stroke.kind = Kind::LINE_STYLE;
    stroke.thickness = 4;
    stroke.miterLimit = 2;
    stroke.pixelHinting = true;
    stroke.caps = runtime::CapsStyle::SQUARE;
    stroke.joints = runtime::JointStyle::MITER;
    stroke.scaleMode = runtime::LineScaleMode::HORIZONTAL;
    stroke.color = 0x123456;
    stroke.alpha = 0.75;

    // The copy keeps the plain stroke's colour 0x123456 and alpha 0.75 beside the gradient. Only
    // one fill is stored for a stroke, so these two values are lost on the way, and the round trip
    // test allows for that.
    GraphicsCommand gradientStroke = stroke;
    gradientStroke.hasGradient = true;
    gradientStroke.gradient = gradient.gradient;

    GraphicsCommand endFill;
    endFill.kind = Kind::END_FILL;

    GraphicsCommand mesh;
    mesh.kind = Kind::TRIANGLES;
    mesh.culling = runtime::TriangleCulling::POSITIVE;
    mesh.vertices = {0, 0, 10, 0, 0, 10};
    mesh.indices = {0, 1, 2};
    mesh.uvtData = {0, 0, 1, 0, 0, 1};

    GraphicsCommand bare;  // a mesh with no lists at all
    bare.kind = Kind::TRIANGLES;

    // The four commands go with fourteen numbers, so a reader that mixed up the two counts would
    // not get through this path.
    GraphicsCommand winding = path({1, 2, 3, 6}, {0, 0, 10, 0, 5, 5, 0, 10, 1, 2, 3, 4, 5, 6});
    winding.winding = runtime::PathWinding::NON_ZERO;

    image->Entities.emplace();
    // The nullopt in the middle is an empty command. It keeps its place in the list, so the
    // commands after it must come back at the same indexes.
    image->Entities->push_back(GraphicsCommandList{solid(0xABCDEF, 0.25), gradient, std::nullopt, winding, stroke,
                                                   gradientStroke, endFill, mesh, bare});

    auto text = std::make_shared<TextData>();
    // In UTF-8 the ö takes two bytes, so this text has 12 characters but 13 bytes. A length
    // counted in characters would cut the last byte off and put the reader out of step.
    text->Text = "Hello, wörld";
    text->Name = "greeting";
    text->X = 10;
    text->Y = 20;
    text->Width = 200;
    text->Height = 40;
    text->Alpha = 0.5;
    text->Scale = 2;
    text->Embed = true;
    text->Transform = Matrix(1, 0, 0, 1, 3, 4);
    TextDataFormat format;
    format.Font = "Arial";
    format.Color = 0xFF8800;
    format.Size = 18;
    format.Align = "center";
    format.Bold = true;
    format.Leading = 3;
    text->DefaultFormat = format;
    // The span starts as a copy of the default format and then differs in alignment, bold and
    // italic, so a mix-up of the two formats shows. Bold alone is style code 2 and italic alone is
    // 3.
    TextDataFormat span = format;
    span.Align = "justify";
    span.Bold = false;
    span.Italic = true;
    span.BeginIndex = 2;
    span.EndIndex = 5;
    text->FormatSpans = std::vector<TextDataFormat>{span};
    image->Entities->push_back(text);

    image->Entities->push_back(std::monostate{});
    auto nested = std::make_shared<ImageData>(std::string("fin"));
    *nested = withCommands({path({1, 2}, {0, 0, 1, 1})});
    // The assignment above replaced the whole image, including the name given to the constructor,
    // so the name has to be set again after it.
    nested->Name = "fin";
    image->Entities->push_back(nested);

    image->Frames.emplace();
    for (const char* name : {"open", "shut"}) {
        auto frame = std::make_shared<ImageData>(std::string(name));
        frame->Entities.emplace();
        image->Frames->push_back(frame);
    }
    return image;
}

}  // namespace

TEST(ImageDataFVG, EmptyImageIsEightBytes) {
    // The eight bytes are the version (1), the name length (2), the metadata flag (1), the entity
    // count (2) and the frame count (2).
    EXPECT_EQ(writeImage(ImageData()), (Bytes{0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00}));
}

TEST(ImageDataFVG, SolidFillLayout) {
    // Tag 6 is followed by the colour as a four-byte little endian number, so 0x3752FE becomes FE
    // 52 37 00, and by the alpha as a 32-bit float, where 0.5 is 00 00 00 3F.
    EXPECT_EQ(writeImage(withCommands({solid(0x3752FE, 0.5)})),
              imageAround({0x06, 0xFE, 0x52, 0x37, 0x00, 0x00, 0x00, 0x00, 0x3F}));
}

TEST(ImageDataFVG, ImageRecordLayout) {
    ImageData image(std::string("ab"));
    image.Metadata = qob::Dict::create();
    // "v" is set before "t" on purpose: the expected bytes have "t" first, so the test fails if
    // entries are written in the order they were set.
    image.Metadata->set("v", std::make_shared<qob::Vector2D>(1, 2));
    image.Metadata->set("t", "x");
    image.Entities.emplace();
    image.Entities->push_back(std::monostate{});
    image.Frames.emplace();
    // The frame is written as seven bytes, one less than an empty image on its own, because only
    // the outermost image carries the version byte.
    image.Frames->push_back(std::make_shared<ImageData>());
    EXPECT_EQ(writeImage(image), (Bytes{
                                     0x01,                    // version
                                     0x02, 0x00, 'a',  'b',   // name
                                     0x01, 0x02, 0x00,        // metadata, 2 entries, keys sorted
                                     0x01, 0x00, 't',  0x01,  // "t": text
                                     0x01, 0x00, 'x',         //
                                     0x01, 0x00, 'v',  0x02,  // "v": vector
                                     0x00, 0x00, 0x80, 0x3F,  // 1
                                     0x00, 0x00, 0x00, 0x40,  // 2
                                     0x01, 0x00, 0x00,        // one empty entity
                                     0x01, 0x00,              // one frame:
                                     0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
                                 }));
}

TEST(ImageDataFVG, MatrixKindsAreTheShortestThatFit) {
    struct Case {
        std::optional<Matrix> matrix;
        Bytes bytes;
    };
    // Kind 0 is no matrix, 2 the identity, 3 a translation with two floats, and 1 a full matrix
    // with six. The last case moves only by (0, 1) but also scales, so the translation form cannot
    // hold it and it takes 1 + 24 bytes.
    const std::vector<Case> cases = {
        {std::nullopt, {0x00}},
        {Matrix(), {0x02}},
        {Matrix(1, 0, 0, 1, 10, 20), {0x03, 0x00, 0x00, 0x20, 0x41, 0x00, 0x00, 0xA0, 0x41}},
        {Matrix(2, 0, 0, 0.5, 0, 1), {0x01, 0x00, 0x00, 0x00, 0x40, 0, 0, 0, 0,    0,    0,    0,   0,
                                      0x00, 0x00, 0x00, 0x3F, 0,    0, 0, 0, 0x00, 0x00, 0x80, 0x3F}},
    };
    for (const Case& c : cases) {
        ByteArray out;
        ImageDataFVG::writeMatrix(c.matrix, out);
        EXPECT_EQ(out.bytes(), c.bytes);
        // writeMatrix leaves the position behind the bytes it wrote, so the array is rewound
        // before it is read back.
        out.setPosition(0);
        EXPECT_EQ(ImageDataFVG::readMatrix(out), c.matrix);
        EXPECT_EQ(out.bytesAvailable(), 0u);
    }
    // Any other kind is no matrix and has no payload.
    for (uint8_t kind : {0x04, 0x7F, 0xFF}) {
        // The second byte would itself be a valid kind (identity). Position 1 after the read shows
        // that it was left alone for whatever comes next.
        ByteArray in = fromBytes({kind, 0x02});
        EXPECT_EQ(ImageDataFVG::readMatrix(in), std::nullopt);
        EXPECT_EQ(in.position(), 1u);
    }
}

TEST(ImageDataFVG, StrokeGradientPathAndMeshLayouts) {
    GraphicsCommand stroke;
    stroke.kind = Kind::LINE_STYLE;
    stroke.thickness = 2;
    stroke.miterLimit = 3;
    stroke.pixelHinting = true;
    stroke.caps = runtime::CapsStyle::SQUARE;
    stroke.joints = runtime::JointStyle::BEVEL;
    stroke.scaleMode = runtime::LineScaleMode::VERTICAL;
    stroke.color = 0x0000FF;
    stroke.alpha = 1;
    // After the tag come thickness 2 and miter limit 3 as floats, the pixel hinting flag and one
    // byte each for caps, joints and scale mode. The fill is a complete command of its own with
    // its own tag, here a solid fill with tag 6.
    EXPECT_EQ(writeImage(withCommands({stroke})),
              imageAround({0x07, 0x00, 0x00, 0x00, 0x40, 0x00, 0x00, 0x40, 0x40, 0x01, 0x03, 0x03, 0x03,  //
                           0x06, 0xFF, 0x00, 0x00, 0x00, 0x00, 0x00, 0x80, 0x3F}));

    GraphicsCommand gradient;
    gradient.kind = Kind::GRADIENT_FILL;
    gradient.gradient.type = runtime::GradientType::RADIAL;
    gradient.gradient.spread = runtime::SpreadMethod::REFLECT;
    gradient.gradient.interpolation = runtime::InterpolationMethod::LINEAR_RGB;
    gradient.gradient.focalPointRatio = 0.5;
    gradient.gradient.colors = {0x112233};
    gradient.gradient.alphas = {1};
    gradient.gradient.ratios = {128};
    // Type, spread and interpolation take a byte each, then come the focal ratio, the matrix and a
    // one-byte stop count. The matrix was never set here and is written as kind 2, the identity.
    // The single stop is a four-byte colour, a float alpha and a one-byte ratio, 128 being 0x80.
    EXPECT_EQ(writeImage(withCommands({gradient})),
              imageAround({0x03, 0x02, 0x02, 0x01, 0x00, 0x00, 0x00, 0x3F, 0x02,  //
                           0x01, 0x33, 0x22, 0x11, 0x00, 0x00, 0x00, 0x80, 0x3F, 0x80}));

    GraphicsCommand winding = path({1, 2}, {1, 2, 3, 4});
    winding.winding = runtime::PathWinding::NON_ZERO;
    // Tag 4 is followed by the winding code, a 16-bit count with one byte for each command, and a
    // 16-bit count with a float for each coordinate.
    EXPECT_EQ(writeImage(withCommands({winding})), imageAround({0x04, 0x02, 0x02, 0x00, 0x01, 0x02, 0x04, 0x00,  //
                                                                0x00, 0x00, 0x80, 0x3F, 0x00, 0x00, 0x00, 0x40,  //
                                                                0x00, 0x00, 0x40, 0x40, 0x00, 0x00, 0x80, 0x40}));

    GraphicsCommand mesh;
    mesh.kind = Kind::TRIANGLES;
    mesh.culling = runtime::TriangleCulling::NEGATIVE;
    mesh.indices = {0, 1, 2};
    mesh.vertices = {1, 2};
    // The lists are written as indices, u/v and then vertices, each behind a 16-bit count. Indices
    // are 16-bit integers and the other two hold floats. An empty list still writes its count of
    // 0, without which the vertices would be read as u/v data.
    EXPECT_EQ(writeImage(withCommands({mesh})),
              imageAround({0x08, 0x01, 0x03, 0x00, 0x00, 0x00, 0x01, 0x00, 0x02, 0x00,  // indices
                           0x00, 0x00,                                                  // no u/v
                           0x02, 0x00, 0x00, 0x00, 0x80, 0x3F, 0x00, 0x00, 0x00, 0x40}));
}

TEST(ImageDataFVG, EveryRecordKindSurvivesARoundTrip) {
    ImageDataPtr original = richImage();
    ByteArray bytes = ImageDataFVG::write(*original);
    ImageDataPtr back = ImageDataFVG::read(bytes);
    EXPECT_EQ(bytes.bytesAvailable(), 0u);

    EXPECT_EQ(back->Name, "shark");
    ASSERT_TRUE(back->Metadata);
    EXPECT_EQ(back->Metadata->size(), 2u);
    EXPECT_EQ(back->Metadata->at("author").asText(), "studio");
    auto anchor = back->Metadata->at("anchor").as<qob::Vector2D>();
    ASSERT_TRUE(anchor);
    EXPECT_TRUE(anchor->equals(qob::Vector2D(1.5, -2.25)));

    ASSERT_TRUE(back->Entities);
    ASSERT_EQ(back->Entities->size(), 4u);
    const auto& list = std::get<GraphicsCommandList>(back->Entities->at(0));
    const auto& sent = std::get<GraphicsCommandList>(original->Entities->at(0));
    // ASSERT is needed here rather than EXPECT: the loop below indexes both lists with the same i,
    // and a shorter sent list would be read past its end.
    ASSERT_EQ(list.size(), sent.size());
    // Every field that FVG stores comes back; the rest keep their defaults.
    for (size_t i = 0; i < list.size(); ++i) {
        SCOPED_TRACE(i);
        // An empty command has to come back empty at the same index. The check also guards the
        // dereferences further down, because the loop skips an index when the sent command is
        // empty.
        ASSERT_EQ(list[i].has_value(), sent[i].has_value());
        if (!sent[i]) continue;
        GraphicsCommand expected = *sent[i];
        EXPECT_EQ(list[i]->kind, expected.kind);
        EXPECT_TRUE(list[i]->kind != Kind::PATH || list[i]->commands == expected.commands);
        if (expected.kind == Kind::LINE_STYLE && expected.hasGradient) {
            // A gradient stroke keeps no solid colour.
            expected.color = 0;
            // With the stroke's copied colour 0x123456 and alpha 0.75 gone, the reader leaves the
            // defaults 0 and 1, so those are the values to expect.
            expected.alpha = 1;
        }
        const GraphicsCommand& got = *list[i];
        EXPECT_EQ(got.color, expected.color);
        EXPECT_EQ(got.alpha, expected.alpha);
        EXPECT_EQ(got.hasGradient, expected.hasGradient);
        EXPECT_EQ(got.gradient.type, expected.gradient.type);
        EXPECT_EQ(got.gradient.spread, expected.gradient.spread);
        EXPECT_EQ(got.gradient.interpolation, expected.gradient.interpolation);
        EXPECT_EQ(got.gradient.focalPointRatio, expected.gradient.focalPointRatio);
        EXPECT_EQ(got.gradient.matrix, expected.gradient.matrix);
        EXPECT_EQ(got.gradient.colors, expected.gradient.colors);
        EXPECT_EQ(got.gradient.alphas, expected.gradient.alphas);
        EXPECT_EQ(got.gradient.ratios, expected.gradient.ratios);
        // NaN does not compare equal to itself, so a plain comparison would fail for a command
        // whose thickness is NaN on both sides.
        EXPECT_TRUE(got.thickness == expected.thickness ||
                    (std::isnan(got.thickness) && std::isnan(expected.thickness)));
        EXPECT_EQ(got.miterLimit, expected.miterLimit);
        EXPECT_EQ(got.pixelHinting, expected.pixelHinting);
        EXPECT_EQ(got.caps, expected.caps);
        EXPECT_EQ(got.joints, expected.joints);
        EXPECT_EQ(got.scaleMode, expected.scaleMode);
        EXPECT_EQ(got.commands, expected.commands);
        EXPECT_EQ(got.data, expected.data);
        EXPECT_EQ(got.winding, expected.winding);
        EXPECT_EQ(got.vertices, expected.vertices);
        EXPECT_EQ(got.indices, expected.indices);
        EXPECT_EQ(got.uvtData, expected.uvtData);
        EXPECT_EQ(got.culling, expected.culling);
    }

    auto text = std::get<qob::TextDataPtr>(back->Entities->at(1));
    ASSERT_TRUE(text);
    EXPECT_EQ(text->Text, "Hello, wörld");
    EXPECT_EQ(text->Name, "greeting");
    // The six numbers are compared as one list in the order they are named here, so two fields
    // swapped by the reader show up as a mismatch; all six values differ.
    EXPECT_EQ((std::vector<double>{text->X, text->Y, text->Width, text->Height, text->Alpha, text->Scale}),
              (std::vector<double>{10, 20, 200, 40, 0.5, 2}));
    EXPECT_TRUE(text->Embed);
    EXPECT_EQ(text->Transform, Matrix(1, 0, 0, 1, 3, 4));
    ASSERT_TRUE(text->DefaultFormat);
    const TextDataFormat& f = *text->DefaultFormat;
    EXPECT_EQ(f.Font, "Arial");
    EXPECT_EQ(f.Color, 0xFF8800u);
    EXPECT_EQ(f.Size, 18);
    EXPECT_EQ(f.Align, "center");
    EXPECT_TRUE(f.Bold);
    EXPECT_FALSE(f.Italic);
    EXPECT_EQ(f.Leading, 3);
    ASSERT_TRUE(text->FormatSpans);
    ASSERT_EQ(text->FormatSpans->size(), 1u);
    const TextDataFormat& s = text->FormatSpans->at(0);
    EXPECT_EQ(s.Align, "justify");
    EXPECT_FALSE(s.Bold);
    EXPECT_TRUE(s.Italic);
    EXPECT_EQ(s.BeginIndex, 2);
    EXPECT_EQ(s.EndIndex, 5);

    EXPECT_TRUE(std::holds_alternative<std::monostate>(back->Entities->at(2)));
    // An entity of kind 3 is a whole image record inside the list, so its name and its path are
    // looked at too, not only its presence.
    auto nested = std::get<ImageDataPtr>(back->Entities->at(3));
    ASSERT_TRUE(nested);
    EXPECT_EQ(nested->Name, "fin");
    EXPECT_EQ(std::get<GraphicsCommandList>(nested->Entities->at(0)).at(0)->data, (std::vector<double>{0, 0, 1, 1}));

    ASSERT_TRUE(back->Frames);
    ASSERT_EQ(back->Frames->size(), 2u);
    EXPECT_EQ(back->Frames->at(0)->Name, "open");
    EXPECT_EQ(back->Frames->at(1)->Name, "shut");

    // And what was read writes the same bytes again.
    EXPECT_EQ(writeImage(*back), bytes.bytes());
}

TEST(ImageDataFVG, AbsentPartsStayAbsent) {
    // An image without an entity list and one with an empty list are both written with a count of
    // 0. The reader cannot tell them apart and gives an empty list for both.
    ByteArray bytes = ImageDataFVG::write(ImageData());
    ImageDataPtr back = ImageDataFVG::read(bytes);
    EXPECT_EQ(back->Name, std::nullopt);
    EXPECT_EQ(back->Metadata, nullptr);
    ASSERT_TRUE(back->Entities);  // always a list after reading
    EXPECT_TRUE(back->Entities->empty());
    EXPECT_EQ(back->Frames, std::nullopt);

    auto text = std::make_shared<TextData>();
    text->FormatSpans.emplace();  // empty spans are stored as none
    ImageData image;
    image.Entities.emplace();
    image.Entities->push_back(text);
    image.Frames.emplace();  // no frames is stored as none
    // This covers the other direction of that loss: lists that are present but empty in the model
    // come back as nullopt, both for the spans and for the frames.
    bytes = ImageDataFVG::write(image);
    back = ImageDataFVG::read(bytes);
    auto t = std::get<qob::TextDataPtr>(back->Entities->at(0));
    EXPECT_EQ(t->Name, std::nullopt);
    EXPECT_EQ(t->Transform, std::nullopt);
    EXPECT_EQ(t->DefaultFormat, std::nullopt);
    EXPECT_EQ(t->FormatSpans, std::nullopt);
    EXPECT_EQ(back->Frames, std::nullopt);
}

TEST(ImageDataFVG, EveryCodeOfTheTablesRoundTrips) {
    using namespace runtime;
    // All 3 × 3 × 4 combinations are tried, not just each code once, so a reader that took these
    // bytes in another order than the writer would be caught wherever two of the codes differ.
    for (auto caps : {CapsStyle::NONE, CapsStyle::ROUND, CapsStyle::SQUARE}) {
        for (auto joints : {JointStyle::MITER, JointStyle::ROUND, JointStyle::BEVEL}) {
            for (auto mode :
                 {LineScaleMode::NORMAL, LineScaleMode::NONE, LineScaleMode::VERTICAL, LineScaleMode::HORIZONTAL}) {
                GraphicsCommand c;
                c.kind = GraphicsCommand::Kind::LINE_STYLE;
                c.thickness = 1;
                c.caps = caps;
                c.joints = joints;
                c.scaleMode = mode;
                auto back = roundTripCommand(c);
                EXPECT_EQ(back->caps, caps);
                EXPECT_EQ(back->joints, joints);
                EXPECT_EQ(back->scaleMode, mode);
            }
        }
    }
    for (auto type : {GradientType::LINEAR, GradientType::RADIAL}) {
        for (auto spread : {SpreadMethod::PAD, SpreadMethod::REFLECT, SpreadMethod::REPEAT}) {
            for (auto interpolation : {InterpolationMethod::RGB, InterpolationMethod::LINEAR_RGB}) {
                GraphicsCommand c;
                c.kind = GraphicsCommand::Kind::GRADIENT_FILL;
                c.gradient.type = type;
                c.gradient.spread = spread;
                c.gradient.interpolation = interpolation;
                auto back = roundTripCommand(c);
                EXPECT_EQ(back->gradient.type, type);
                EXPECT_EQ(back->gradient.spread, spread);
                EXPECT_EQ(back->gradient.interpolation, interpolation);
            }
        }
    }
    for (auto culling : {TriangleCulling::NEGATIVE, TriangleCulling::NONE, TriangleCulling::POSITIVE}) {
        GraphicsCommand c;
        c.kind = GraphicsCommand::Kind::TRIANGLES;
        c.culling = culling;
        EXPECT_EQ(roundTripCommand(c)->culling, culling);
    }
    for (auto winding : {PathWinding::EVEN_ODD, PathWinding::NON_ZERO}) {
        // A path with no commands and no coordinates still stores its winding code, so nothing
        // else is needed to test it.
        GraphicsCommand c = path({}, {});
        c.winding = winding;
        EXPECT_EQ(roundTripCommand(c)->winding, winding);
    }
}

// Code 0 ("not set"), a stroke with no fill and a gradient with no matrix
// stay so in the model, so that a file is written back byte for byte;
// drawing takes the display list's defaults for them. Unknown codes read as
// not set too (and are written back as 0).
TEST(ImageDataFVG, UnsetFieldsStayUnsetAndRoundTripByteForByte) {
    // 0 is the stored form of "not set", while 9 and 0xFF lie outside the code tables. The same
    // byte goes into each code field of all four commands below.
    for (uint8_t code : {0x00, 0x09, 0xFF}) {
        SCOPED_TRACE(int(code));
        const Bytes commands = {
            0x07, 0x00, 0x00, 0x80, 0x3F, 0x00, 0x00, 0x40, 0x40, 0x00, code, code, code, 0x00,  // stroke, no fill
            0x03, code, code, code, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,                          // gradient, no matrix
            0x04, code, 0x00, 0x00, 0x00, 0x00,                                                  // path
            0x08, code, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,                                      // mesh
        };
        ByteArray in = fromBytes(imageAround(commands, 4));
        ImageDataPtr image = ImageDataFVG::read(in);
        const auto& list = std::get<GraphicsCommandList>(image->Entities->at(0));
        ASSERT_EQ(list.size(), 4u);
        EXPECT_EQ(list[0]->kind, Kind::LINE_STYLE);
        EXPECT_FALSE(list[0]->caps || list[0]->joints || list[0]->scaleMode);
        // With no fill stored, the colour and alpha fields still hold 0 and 1, the same as an
        // opaque black fill. Only these flags tell the two cases apart, and the writer needs that
        // to store a fill tag of 0 again.
        EXPECT_FALSE(list[0]->hasColor);
        EXPECT_FALSE(list[0]->hasGradient);
        const runtime::GraphicsGradient& g = list[1]->gradient;
        EXPECT_FALSE(g.type || g.spread || g.interpolation || g.matrix);
        EXPECT_TRUE(g.colors.empty());
        EXPECT_FALSE(list[2]->winding);
        EXPECT_FALSE(list[3]->culling);
        // What drawing uses.
        EXPECT_EQ(list[0]->capsToDraw(), runtime::CapsStyle::ROUND);
        EXPECT_EQ(list[0]->jointsToDraw(), runtime::JointStyle::ROUND);
        EXPECT_EQ(list[0]->scaleModeToDraw(), runtime::LineScaleMode::NORMAL);
        EXPECT_EQ(list[0]->color, 0u);
        EXPECT_EQ(list[0]->alpha, 1);
        EXPECT_EQ(g.typeToDraw(), runtime::GradientType::LINEAR);
        EXPECT_EQ(g.spreadToDraw(), runtime::SpreadMethod::PAD);
        EXPECT_EQ(g.interpolationToDraw(), runtime::InterpolationMethod::RGB);
        EXPECT_EQ(g.matrixToDraw(), Matrix());
        EXPECT_EQ(list[2]->windingToDraw(), runtime::PathWinding::EVEN_ODD);
        EXPECT_EQ(list[3]->cullingToDraw(), runtime::TriangleCulling::NONE);

        // The other two codes cannot match byte for byte, since the model holds no trace of which
        // unknown code was read and the writer stores 0.
        if (code == 0) {
            EXPECT_EQ(writeImage(*image), imageAround(commands, 4));
        }
    }
}

TEST(ImageDataFVG, BitmapAndShaderFillsBecomeYellowSolidFills) {
    GraphicsCommand bitmap;
    bitmap.kind = Kind::BITMAP_FILL;
    // Yellow is 0xFFFF00, stored as 00 FF FF 00, and the alpha of 1 as 00 00 80 3F. The bitmap
    // itself is not stored, so the reader below gets an ordinary solid fill.
    EXPECT_EQ(writeImage(withCommands({bitmap})), imageAround({0x06, 0x00, 0xFF, 0xFF, 0x00, 0x00, 0x00, 0x80, 0x3F}));
    auto back = roundTripCommand(bitmap);
    EXPECT_EQ(back->kind, Kind::SOLID_FILL);
    EXPECT_EQ(back->color, 0xFFFF00u);
    EXPECT_EQ(back->alpha, 1);

    // Tags 1 and 5 as stored by other writers, on their own and as a stroke's fill.
    GraphicsCommandList list =
        readCommands({0x01, 0x05, 0x07, 0, 0, 0x80, 0x3F, 0, 0, 0x40, 0x40, 0x00, 0x01, 0x01, 0x01, 0x05}, 3);
    // Tags 1 and 5 have no payload: the first two bytes are two whole commands, and the stroke
    // starts at the third byte. Its last byte, 5, is the fill, so the fill colour ends up on the
    // stroke itself.
    for (const auto& c : {list[0], list[1]}) {
        EXPECT_EQ(c->kind, Kind::SOLID_FILL);
        EXPECT_EQ(c->color, 0xFFFF00u);
        EXPECT_EQ(c->alpha, 1);
    }
    EXPECT_EQ(list[2]->kind, Kind::LINE_STYLE);
    EXPECT_EQ(list[2]->color, 0xFFFF00u);
}

TEST(ImageDataFVG, TextFormatCodes) {
    // Alignment: the four names, anything else stored as 0 and read as left.
    for (const char* align : {"left", "right", "center", "justify", "middle", ""}) {
        SCOPED_TRACE(align);
        auto text = std::make_shared<TextData>();
        text->DefaultFormat.emplace();
        text->DefaultFormat->Align = align;
        ImageData image;
        image.Entities.emplace();
        image.Entities->push_back(text);
        ByteArray bytes = ImageDataFVG::write(image);
        // The alignment byte sits after version, record head, kind, text,
        // six floats, embed, name, matrix, has-format, font, colour and size.
        const size_t alignAt = 1 + 2 + 1 + 2 + 1 + 2 + 24 + 1 + 2 + 1 + 1 + 2 + 4 + 4;
        std::string expected = align;
        int code = expected == "left"      ? 1
                   : expected == "right"   ? 2
                   : expected == "center"  ? 3
                   : expected == "justify" ? 4
                                           : 0;
        // The offset adds up to 48, which holds only while the image name, text, text name and
        // font are empty and there is no matrix. Any of these would push the alignment byte
        // further back.
        EXPECT_EQ(bytes.bytes().at(alignAt), code);
        auto back = std::get<qob::TextDataPtr>(ImageDataFVG::read(bytes)->Entities->at(0));
        // For "middle" and the empty string the stored code is 0, so the name that was set is lost
        // and "left" comes back.
        EXPECT_EQ(back->DefaultFormat->Align, code == 0 ? "left" : expected);
    }

    // Style: 1 normal, 2 bold, 3 italic, 4 both; other codes neither.
    struct Style {
        uint8_t code;
        bool bold, italic;
    };
    for (const Style& s : {Style{1, false, false}, Style{2, true, false}, Style{3, false, true}, Style{4, true, true},
                           Style{0, false, false}, Style{9, false, false}}) {
        SCOPED_TRACE(int(s.code));
        // The record is built by hand because codes 0 and 9 are not what the writer gives for any
        // mix of bold and italic. The lengths must be exact, or the check for leftover bytes below
        // fails.
        Bytes b = {0x01, 0x00, 0x00, 0x00, 0x01, 0x00, 0x02};  // one text entity
        b.insert(b.end(), 2 + 24, 0x00);                       // no text, six zero floats
        b.insert(b.end(), {0x00, 0x00, 0x00, 0x00});           // embed, name, matrix
        b.insert(b.end(), {0x01, 0x00, 0x00});                 // a format: font,
        b.insert(b.end(), 8, 0x00);                            // colour and size,
        // Alignment 7 is outside the table too and must read as "left", whatever the style code
        // beside it is.
        b.insert(b.end(), {0x07, s.code, 0, 0, 0, 0});         // align 7, style, leading,
        b.insert(b.end(), {0x03, 0x00, 0x09, 0x00});           // range 3..9
        // The first byte says there are no spans; the other two are the image's frame count.
        b.insert(b.end(), {0x00, 0x00, 0x00});                 // no spans, no frames
        ByteArray in = fromBytes(b);
        auto text = std::get<qob::TextDataPtr>(ImageDataFVG::read(in)->Entities->at(0));
        EXPECT_EQ(in.bytesAvailable(), 0u);
        EXPECT_EQ(text->DefaultFormat->Bold, s.bold);
        EXPECT_EQ(text->DefaultFormat->Italic, s.italic);
        EXPECT_EQ(text->DefaultFormat->Align, "left");
        EXPECT_EQ(text->DefaultFormat->BeginIndex, 3);
        EXPECT_EQ(text->DefaultFormat->EndIndex, 9);
    }
}

TEST(ImageDataFVG, BadVersionsWarnAndReadNothing) {
    for (uint8_t version : {0x00, 0x80, 0xFF}) {
        SCOPED_TRACE(int(version));
        testsupport::DebugCapture log;
        ImageData image(std::string("kept"));
        ByteArray in = fromBytes({version, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00});
        // The rest of this stream is a valid empty image. Had reading gone on, the name would have
        // become unset and the entities an empty list, so the two checks below show that the image
        // was not touched.
        ImageDataFVG::readTo(in, image);
        EXPECT_TRUE(log.contains("Tried to load bad/incompatible FVG"));
        EXPECT_EQ(image.Name, "kept");
        EXPECT_EQ(image.Entities, std::nullopt);
        // With only the version byte present, going on would run out of data and throw. The call
        // returns a fresh image instead, which shows that reading stops right at the version.
        ByteArray again = fromBytes({version});
        ImageDataPtr fresh = ImageDataFVG::read(again);
        EXPECT_EQ(fresh->Name, std::nullopt);
        EXPECT_EQ(fresh->Entities, std::nullopt);
    }
    // Later versions are read.
    ByteArray later = fromBytes({0x02, 0x01, 0x00, 'n', 0x00, 0x00, 0x00, 0x00, 0x00});
    // Version 2 is read with the same layout as version 1, here a one-letter name and nothing
    // else.
    EXPECT_EQ(ImageDataFVG::read(later)->Name, "n");
}

TEST(ImageDataFVG, ReadToReplacesOnlyWhatTheStreamHolds) {
    ImageData image(std::string("old"));
    image.Metadata = qob::Dict::create();
    image.Metadata->set("k", "v");
    image.Frames.emplace(1, std::make_shared<ImageData>());
    image.Entities.emplace(1, std::monostate{});
    // The stream has an entity list but no name, metadata or frames, while the image to be filled
    // has all four.
    ByteArray in = ImageDataFVG::write(withCommands({solid(1, 1)}));
    ImageDataFVG::readTo(in, image);
    // Name and entities are replaced in any case, so a name of length 0 clears the old one.
    // Metadata and frames are different: when the stream has none, the image keeps what it had.
    EXPECT_EQ(image.Name, std::nullopt);
    EXPECT_EQ(image.Metadata->at("k").asText(), "v");
    EXPECT_EQ(image.Frames->size(), 1u);
    ASSERT_EQ(image.Entities->size(), 1u);
    EXPECT_TRUE(std::holds_alternative<GraphicsCommandList>(image.Entities->at(0)));
}

TEST(ImageDataFVG, UnknownTagLogsAndReadingGoesOnFromTheNextByte) {
    testsupport::DebugCapture log;
    // Tag 9 is unknown, so its length is unknown as well. It takes up one byte and one place in
    // the list, and the 2 after it is read as the next command, an end of fill.
    GraphicsCommandList list = readCommands({0x09, 0x02, 0x00}, 3);
    EXPECT_TRUE(log.contains("Corrupt FVG!"));
    EXPECT_EQ(list[0], std::nullopt);
    EXPECT_EQ(list[1]->kind, Kind::END_FILL);
    EXPECT_EQ(list[2], std::nullopt);  // tag 0: an empty command, no message
}

TEST(ImageDataFVG, MetadataOfOtherTypes) {
    // Stored type codes other than 1 and 2 carry nothing; the key stays.
    ByteArray in = fromBytes({0x01, 0x00, 0x00, 0x01, 0x02, 0x00,  //
                              0x01, 0x00, 'a',  0x07,              //
                              0x01, 0x00, 'b',  0x01, 0x01, 0x00, 'x', 0x00, 0x00, 0x00, 0x00});
    ImageDataPtr image = ImageDataFVG::read(in);
    EXPECT_EQ(in.bytesAvailable(), 0u);
    EXPECT_TRUE(image->Metadata->contains("a"));
    // The entry with type code 7 has no value bytes, so the key "b" must start right behind it.
    // Finding "b" with its text below shows that the reader stayed in step.
    EXPECT_TRUE(image->Metadata->at("a").isUndefined());
    EXPECT_EQ(image->Metadata->at("b").asText(), "x");

    // A value FVG cannot store is logged and kept as a key alone; the stream
    // stays readable.
    testsupport::DebugCapture log;
    ImageData odd;
    odd.Metadata = qob::Dict::create();
    odd.Metadata->set("n", 42);
    // Keys are written in sorted order, so "z" comes after the value that cannot be stored. It is
    // only readable if "n" left behind a complete entry.
    odd.Metadata->set("z", "last");
    ByteArray bytes = ImageDataFVG::write(odd);
    EXPECT_TRUE(log.contains("Unknown type in metadata: 42"));
    ImageDataPtr back = ImageDataFVG::read(bytes);
    EXPECT_EQ(bytes.bytesAvailable(), 0u);
    EXPECT_TRUE(back->Metadata->at("n").isUndefined());
    EXPECT_EQ(back->Metadata->at("z").asText(), "last");
}

TEST(ImageDataFVG, LibraryIsSortedByName) {
    auto library = qob::Dict::create();
    library->set("b", std::make_shared<ImageData>(std::string("B")));
    library->set("a", std::make_shared<ImageData>());
    ByteArray bytes = ImageDataFVG::writeLibrary(library);
    // A 16-bit count is followed by a key and an image for each entry. Unlike frames and nested
    // images, each library image starts with its own version byte. "b" was set first but comes
    // second.
    EXPECT_EQ(bytes.bytes(), (Bytes{0x02, 0x00,                                                       // count
                                    0x01, 0x00, 'a', 0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,  //
                                    0x01, 0x00, 'b', 0x01, 0x01, 0x00, 'B',  0x00, 0x00, 0x00, 0x00, 0x00}));
    qob::DictPtr back = ImageDataFVG::readLibrary(bytes);
    EXPECT_EQ(bytes.bytesAvailable(), 0u);
    EXPECT_EQ(back->size(), 2u);
    EXPECT_EQ(back->at("a").as<ImageData>()->Name, std::nullopt);
    EXPECT_EQ(back->at("b").as<ImageData>()->Name, "B");

    // A library holding something else writes nothing.
    library->set("c", "not an image");
    // "c" sorts behind the two valid images, so a writer that appended entries as it went would
    // already have put out "a" and "b" when it met the wrong one. The length of 0 shows that
    // nothing is left behind.
    ByteArray out;
    EXPECT_THROW(ImageDataFVG::writeLibraryTo(library, out), runtime::TypeError);
    EXPECT_EQ(out.length(), 0u);
    // A negative count reads as an empty library.
    ByteArray negative = fromBytes({0xFF, 0xFF});
    // The count is a signed 16-bit number, so FF FF is -1. Taken as 65535 it would run out of data
    // and throw.
    EXPECT_TRUE(ImageDataFVG::readLibrary(negative)->empty());
}

TEST(ImageDataFVG, CallersByteOrderIsKept) {
    ByteArray out;
    out.endian = runtime::Endian::BIG;
    // The format is little endian whatever the array is set to. The call has to switch the order
    // while it writes and put the caller's setting back, otherwise the caller's later numbers
    // would come out reversed.
    ImageDataFVG::writeTo(withCommands({solid(0x3752FE, 0.5)}), out);
    EXPECT_EQ(out.endian, runtime::Endian::BIG);
    EXPECT_EQ(out.bytes(), imageAround({0x06, 0xFE, 0x52, 0x37, 0x00, 0x00, 0x00, 0x00, 0x3F}));
    out.setPosition(0);
    EXPECT_EQ(std::get<GraphicsCommandList>(ImageDataFVG::read(out)->Entities->at(0))[0]->color, 0x3752FEu);
    EXPECT_EQ(out.endian, runtime::Endian::BIG);

    // Also when reading fails.
    ByteArray truncated = fromBytes({0x01, 0x05});
    // The stream ends in the middle of the two-byte name length, so the error is raised while the
    // byte order is switched. The caller's setting has to be restored on the way out of an
    // exception too.
    truncated.endian = runtime::Endian::BIG;
    EXPECT_THROW(ImageDataFVG::read(truncated), runtime::EOFError);
    EXPECT_EQ(truncated.endian, runtime::Endian::BIG);
}

TEST(ImageDataFVG, EveryTruncationRaisesEndOfDataAndKeepsTheImage) {
    const Bytes full = writeImage(*richImage());
    // The cuts run from the version byte alone up to one byte short of the full image. Counts
    // stand in front of what they count, so a shortened stream still promises more than it holds
    // and must throw.
    for (size_t cut = 1; cut < full.size(); ++cut) {
        SCOPED_TRACE(cut);
        ByteArray in = fromBytes(Bytes(full.begin(), full.begin() + static_cast<long>(cut)));
        ImageData image(std::string("before"));
        EXPECT_THROW(ImageDataFVG::readTo(in, image), runtime::EOFError);
        // Even a cut in the last frame, long after name and entities were read, leaves the image
        // as it was. A reader that filled in fields as it went would fail here.
        EXPECT_EQ(image.Name, "before");
        EXPECT_EQ(image.Entities, std::nullopt);
    }
    // A library cut inside its second entry.
    auto library = qob::Dict::create();
    library->set("a", richImage());
    library->set("b", richImage());
    Bytes lib = ImageDataFVG::writeLibrary(library).bytes();
    ByteArray in = fromBytes(Bytes(lib.begin(), lib.end() - 3));
    EXPECT_THROW(ImageDataFVG::readLibrary(in), runtime::EOFError);
}

TEST(ImageDataFVG, DeepNestingIsRefused) {
    // Images nested one in another: name, no metadata, one entity of kind 3.
    auto nested = [](int depth) {
        Bytes b = {0x01};
        // Each level opens with six bytes: name length, metadata flag, entity count 1 and kind 3.
        // Its two-byte frame count can only follow once the inner image is complete, so the
        // closing zeros are added in a second loop after the innermost empty image.
        for (int i = 0; i < depth; ++i) b.insert(b.end(), {0x00, 0x00, 0x00, 0x01, 0x00, 0x03});
        b.insert(b.end(), {0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00});
        for (int i = 0; i < depth; ++i) b.insert(b.end(), {0x00, 0x00});
        return b;
    };
    ByteArray fine = fromBytes(nested(100));
    EXPECT_NO_THROW(ImageDataFVG::read(fine));
    EXPECT_EQ(fine.bytesAvailable(), 0u);
    // This stream is as complete as the shorter one, so the error can only come from the depth.
    // Without a limit, 100000 nested calls could use up the stack.
    ByteArray deep = fromBytes(nested(100000));
    EXPECT_THROW(ImageDataFVG::read(deep), runtime::RangeError);

    // Strokes whose fill is a stroke, and so on.
    Bytes strokes = {0x01, 0x00, 0x00, 0x00, 0x01, 0x00, 0x01, 0x01, 0x00};
    // Each step is a stroke of 13 bytes without its fill, so the next stroke's tag is read as that
    // fill. The chain ends without a last fill, so the depth limit has to be hit before the data
    // runs out.
    for (int i = 0; i < 100000; ++i) strokes.insert(strokes.end(), {0x07, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1});
    ByteArray in = fromBytes(strokes);
    EXPECT_THROW(ImageDataFVG::read(in), runtime::RangeError);
}

TEST(ImageDataFVG, CountsTooLargeForTheirFieldAreRefused) {
    // Each of the three commands breaks a different field: 256 stops do not fit the one-byte stop
    // count, 70000 commands do not fit the 16-bit count, and index 70000 does not fit a 16-bit
    // index.
    GraphicsCommand gradient;
    gradient.kind = Kind::GRADIENT_FILL;
    gradient.gradient.colors.assign(256, 0);
    gradient.gradient.alphas.assign(256, 1);
    gradient.gradient.ratios.assign(256, 0);
    GraphicsCommand longPath = path(std::vector<int>(70000, 2), {});
    GraphicsCommand badIndex;
    badIndex.kind = Kind::TRIANGLES;
    badIndex.indices = {70000};
    for (const GraphicsCommand& c : {gradient, longPath, badIndex}) {
        ByteArray out;
        // One byte is written beforehand, so the test sees both that the failed write added
        // nothing and that it left the earlier content in place.
        out.writeByte(7);
        EXPECT_THROW(ImageDataFVG::writeTo(withCommands({c}), out), runtime::RangeError);
        EXPECT_EQ(out.bytes(), Bytes{7});  // nothing appended
    }
    // 255 stops still fit.
    gradient.gradient.colors.resize(255);
    // Only the colours were cut to 255; alphas and ratios still hold 256 entries. The write
    // succeeds, so the stop count is not taken from the longest of the three lists.
    EXPECT_EQ(roundTripCommand(gradient)->gradient.colors.size(), 255u);
}
