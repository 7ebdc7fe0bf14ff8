// STEP files laid out as other systems write them.
#include "StepFiles.h"

#include <cstdio>
#include <vector>

#include "P21Model.h"

namespace stepfiles {

namespace {

// Writes the value in fixed notation with thirteen decimals, never in exponent form: 0.8 becomes
// "0.8000000000000" and 40 becomes "40.0000000000000".
std::string Real(double value) {
  char text[64];
  std::snprintf(text, sizeof text, "%.13f", value);
  return text;
}

std::string Ref(int id) { return "#" + std::to_string(id); }

// Commas go only between items, so {3, 5} gives "(#3,#5)" and an empty vector gives "()".
std::string Refs(const std::vector<int>& ids) {
  std::string list = "(";
  for (size_t i = 0; i < ids.size(); ++i) list += (i ? "," : "") + Ref(ids[i]);
  return list + ")";
}

// Numbers the instances of a data section as it writes them, compact
// ("#12=A('',#3);") or with blanks between the tokens ("#12 = A ( '', #3 ) ;").
class Data {
 public:
  // blanks_ fixes the layout of every instance this section adds, and it can't change after
  // construction.
  explicit Data(bool blanks) : blanks_(blanks) {}

  // Tags count up from 1 in the order Add runs. An argument is built before the call, so an
  // instance made inside another's body (as in Axis or Block) gets the lower tag and its line
  // comes first. Each reference these methods write therefore points back to an earlier line.
  int Add(const std::string& body) {
    int id = next_++;
    text_ += Ref(id) + (blanks_ ? " = " + Blanks(body) + " ;\n" : "=" + body + ";\n");
    return id;
  }
  const std::string& text() const { return text_; }

  int Point(double x, double y, double z) {
    return Add("CARTESIAN_POINT('',(" + Real(x) + "," + Real(y) + "," + Real(z) + "))");
  }
  int Direction(double x, double y, double z) {
    return Add("DIRECTION('',(" + Real(x) + "," + Real(y) + "," + Real(z) + "))");
  }
  // The location and the (0,0,1) and (1,0,0) directions are added before the placement. Which of
  // the three gets the lowest tag follows the order in which the compiler evaluates the
  // concatenation.
  int Axis(double x, double y, double z) {
    return Add("AXIS2_PLACEMENT_3D(''," + Ref(Point(x, y, z)) + "," + Ref(Direction(0, 0, 1)) + "," +
               Ref(Direction(1, 0, 0)) + ")");
  }

  // A block from (x0, y0, z0) of the given sizes as a B-rep: eight
  // vertices, twelve edges on lines, six planar faces; the solid's tag, its
  // faces in `faces`.
  int Block(const std::string& name, double x0, double y0, double z0, double dx, double dy, double dz,
            std::vector<int>* faces) {
    const double size[3] = {dx, dy, dz};
    int vertex[8];
    // Bit 0 of v picks the x end, bit 1 the y end and bit 2 the z end: v = 6 (binary 110) is (x0,
    // y0+dy, z0+dz).
    for (int v = 0; v < 8; ++v)
      vertex[v] = Add("VERTEX_POINT(''," + Ref(Point(x0 + (v & 1) * dx, y0 + (v >> 1 & 1) * dy, z0 + (v >> 2 & 1) * dz)) + ")");
    // Zero marks corner pairs with no edge; only [a][b] where b is a plus one bit gets filled.
    int edge[8][8] = {};
    for (int a = 0; a < 8; ++a) {
      for (int axis = 0; axis < 3; ++axis) {
        int b = a | (1 << axis);
        // Skips axes where a already has the bit, so each edge is made once, from its lower
        // corner: of the 24 corner-axis pairs, 12 remain, four per axis.
        if (b == a) continue;
        int dir = Direction(axis == 0, axis == 1, axis == 2);
        // The line starts at a fresh point with corner a's coordinates rather than the vertex's
        // own point. With the face origins, a block writes 26 CARTESIAN_POINTs (8 + 12 + 6) and 24
        // DIRECTIONs.
        int start = Point(x0 + (a & 1) * dx, y0 + (a >> 1 & 1) * dy, z0 + (a >> 2 & 1) * dz);
        int line = Add("LINE(''," + Ref(start) + "," + Ref(Add("VECTOR(''," + Ref(dir) + "," + Real(size[axis]) + ")")) + ")");
        // Every edge runs from its lower corner to its higher one, the way its line's vector
        // points.
        edge[a][b] = Add("EDGE_CURVE(''," + Ref(vertex[a]) + "," + Ref(vertex[b]) + "," + Ref(line) + ",.T.)");
      }
    }
    for (int axis = 0; axis < 3; ++axis) {
      for (int side = 0; side < 2; ++side) {
        // u and w are the bits of the other two axes, and base is the face's first corner; for
        // axis 0, side 0 the corners walk 0, 2, 6, 4.
        int u = 1 << ((axis + 1) % 3), w = 1 << ((axis + 2) % 3), base = side << axis;
        const int corners[4] = {base, base | u, base | u | w, base | w};
        std::vector<int> loop;
        for (int i = 0; i < 4; ++i) {
          int from = corners[i], to = corners[(i + 1) % 4];
          // A step from a higher corner to a lower one uses the edge backwards: in the walk 0, 2,
          // 6, 4 the steps 6→4 and 4→0 take edge[4][6] and edge[0][4] with .F..
          bool forward = from < to;
          int e = forward ? edge[from][to] : edge[to][from];
          loop.push_back(Add("ORIENTED_EDGE('',*,*," + Ref(e) + "," + (forward ? ".T." : ".F.") + ")"));
        }
        int bound = Add("FACE_OUTER_BOUND(''," + Ref(Add("EDGE_LOOP(''," + Refs(loop) + ")")) + ",.T.)");
        double origin[3] = {x0, y0, z0};
        origin[axis] += side * size[axis];
        // The normal is -1 along the face's axis on the side through (x0, y0, z0) and +1 on the
        // far side.
        int normal = Direction(axis == 0 ? (side ? 1 : -1) : 0, axis == 1 ? (side ? 1 : -1) : 0,
                               axis == 2 ? (side ? 1 : -1) : 0);
        // The reference direction lies along the next axis over: (0,0,1) for x faces, (1,0,0) for
        // y faces and (0,1,0) for z faces, so it is always perpendicular to the normal.
        int reference = Direction(axis == 1, axis == 2, axis == 0);
        int place = Add("AXIS2_PLACEMENT_3D(''," + Ref(Point(origin[0], origin[1], origin[2])) + "," + Ref(normal) +
                        "," + Ref(reference) + ")");
        int plane = Add("PLANE(''," + Ref(place) + ")");
        // faces receives the six faces in the order x min, x max, y min, y max, z min, z max, so
        // index 3 is the y max face and index 5 the z max face.
        faces->push_back(Add("ADVANCED_FACE(''," + Refs({bound}) + "," + Ref(plane) + ",.T.)"));
      }
    }
    // The shell takes everything in *faces, so the caller must pass an empty vector.
    int shell = Add("CLOSED_SHELL(''," + Refs(*faces) + ")");
    return Add("MANIFOLD_SOLID_BREP('" + name + "'," + Ref(shell) + ")");
  }

  // Millimetres, radians, steradians and a distance uncertainty.
  int Context() {
    // Each complex instance lists its partial records in alphabetical order. The uncertainty below
    // refers to the length unit, so its 1.E-07 is in millimetres.
    int length = Add("(LENGTH_UNIT()NAMED_UNIT(*)SI_UNIT(.MILLI.,.METRE.))");
    int angle = Add("(NAMED_UNIT(*)PLANE_ANGLE_UNIT()SI_UNIT($,.RADIAN.))");
    int solid = Add("(NAMED_UNIT(*)SI_UNIT($,.STERADIAN.)SOLID_ANGLE_UNIT())");
    int uncertainty = Add("UNCERTAINTY_MEASURE_WITH_UNIT(LENGTH_MEASURE(1.E-07)," + Ref(length) +
                          ",'distance_accuracy_value','confusion accuracy')");
    // Every representation of the file refers to this context's tag.
    return Add("(GEOMETRIC_REPRESENTATION_CONTEXT(3)GLOBAL_UNCERTAINTY_ASSIGNED_CONTEXT(" + Refs({uncertainty}) +
               ")GLOBAL_UNIT_ASSIGNED_CONTEXT(" + Refs({length, angle, solid}) +
               ")REPRESENTATION_CONTEXT('Context #1','3D Context with UNIT and UNCERTAINTY'))");
  }

  // The contexts every product refers to.
  void Application() {
    // The protocol definition's tag isn't kept. The product and definition contexts are stored for
    // Product, which writes "#0" in their place if Application hasn't run first.
    int application = Add("APPLICATION_CONTEXT('core data for automotive mechanical design processes')");
    Add("APPLICATION_PROTOCOL_DEFINITION('international standard','automotive_design',2000," + Ref(application) + ")");
    productContext_ = Add("PRODUCT_CONTEXT(''," + Ref(application) + ",'mechanical')");
    definitionContext_ = Add("PRODUCT_DEFINITION_CONTEXT('part definition'," + Ref(application) + ",'design')");
  }

  // A product with its definition, shape and representation; the
  // definition's tag.
  int Product(const std::string& name, int representation) {
    int product = Add("PRODUCT('" + name + "','" + name + "',''," + Refs({productContext_}) + ")");
    Add("PRODUCT_RELATED_PRODUCT_CATEGORY('part',$," + Refs({product}) + ")");
    int formation = Add("PRODUCT_DEFINITION_FORMATION('',''," + Ref(product) + ")");
    int definition = Add("PRODUCT_DEFINITION('design',''," + Ref(formation) + "," + Ref(definitionContext_) + ")");
    int shape = Add("PRODUCT_DEFINITION_SHAPE('',''," + Ref(definition) + ")");
    // This instance links the representation to the definition's shape. The returned definition
    // tag is what assembly usages connect.
    Add("SHAPE_DEFINITION_REPRESENTATION(" + Ref(shape) + "," + Ref(representation) + ")");
    return definition;
  }

  // A colour with the styles that apply it to a surface; the style
  // assignment's tag.
  int Colour(double r, double g, double b) {
    // Each instance of the chain refers to the one before it: colour, fill colour, fill style,
    // surface fill, side style, style usage, assignment. Only the assignment's tag is returned,
    // and Styled takes that tag.
    int colour = Add("COLOUR_RGB(''," + Real(r) + "," + Real(g) + "," + Real(b) + ")");
    int fill = Add("FILL_AREA_STYLE(''," + Refs({Add("FILL_AREA_STYLE_COLOUR(''," + Ref(colour) + ")")}) + ")");
    int side = Add("SURFACE_SIDE_STYLE(''," + Refs({Add("SURFACE_STYLE_FILL_AREA(" + Ref(fill) + ")")}) + ")");
    return Add("PRESENTATION_STYLE_ASSIGNMENT(" + Refs({Add("SURFACE_STYLE_USAGE(.BOTH.," + Ref(side) + ")")}) + ")");
  }
  int Styled(int style, int item) { return Add("STYLED_ITEM('color'," + Refs({style}) + "," + Ref(item) + ")"); }

  // Places the representation of `map` at `target` in the representation
  // that takes the item.
  int Mapped(int map, int target) { return Add("MAPPED_ITEM(''," + Ref(map) + "," + Ref(target) + ")"); }

 private:
  // Blanks after '(' and ',' and before ')', outside strings.
  static std::string Blanks(const std::string& body) {
    std::string out;
    bool quoted = false;
    for (char c : body) {
      // Each quote flips quoted, so a doubled quote inside a string flips it twice and leaves it
      // as it was; text inside strings is copied unchanged.
      if (c == '\'') quoted = !quoted;
      // A blank goes before each bracket and after each '(' and ',': "(#1,#2)" becomes " ( #1, #2
      // )".
      if (!quoted && c == ')') out += ' ';
      if (!quoted && c == '(') out += ' ';
      out += c;
      if (!quoted && (c == '(' || c == ',')) out += ' ';
    }
    return out;
  }

  bool blanks_;
  int next_ = 1;
  std::string text_;
  // Both stay zero until Application runs.
  int productContext_ = 0, definitionContext_ = 0;
};

std::string File(const std::string& name, const std::string& schema, const Data& data) {
  // name and schema go between quotes as they are, with no escaping; the time stamp, author and
  // systems are fixed text.
  return "ISO-10303-21;\nHEADER;\nFILE_DESCRIPTION(('" + name + "'),'2;1');\n"
         "FILE_NAME('" + name + ".stp','2026-03-02T09:15:00',('designer'),('Oddbolt Works'),"
         "'Source CAD 12 STEP processor','Source CAD 12','');\n"
         "FILE_SCHEMA(('" + schema + "'));\nENDSEC;\nDATA;\n" + data.text() + "ENDSEC;\nEND-ISO-10303-21;\n";
}

// A part's representation: its origin and solid; the origin in *origin.
int PartRepresentation(Data& d, const std::string& name, int context, int solid, int* origin) {
  *origin = d.Axis(0, 0, 0);
  // The items are the origin placement and the solid; a REPRESENTATION_MAP for this part uses that
  // origin as its mapping origin.
  return d.Add("ADVANCED_BREP_SHAPE_REPRESENTATION('" + name + "'," + Refs({*origin, solid}) + "," + Ref(context) + ")");
}

}  // namespace

std::string ColouredPart() {
  // Blanks between tokens, and Application runs before Context and Product so the product contexts
  // exist.
  Data d(true);
  d.Application();
  int context = d.Context();
  std::vector<int> faces;
  int solid = d.Block("block", 0, 0, 0, 40, 20, 10, &faces);
  int origin = 0;
  int representation = PartRepresentation(d, "block", context, solid, &origin);
  d.Product("block", representation);
  int body = d.Colour(0.8, 0.8, 0.8), marked = d.Colour(0.9, 0.1, 0.1);
  // The solid is grey, and faces[0] (the x = 0 face) and faces[3] (the y = 20 face) are red. The
  // three styled items are gathered in one presentation representation.
  std::vector<int> styled = {d.Styled(body, solid), d.Styled(marked, faces[0]), d.Styled(marked, faces[3])};
  d.Add("MECHANICAL_DESIGN_GEOMETRIC_PRESENTATION_REPRESENTATION(''," + Refs(styled) + "," + Ref(context) + ")");
  d.Add("PRESENTATION_LAYER_ASSIGNMENT('Layer 1',''," + Refs({solid}) + ")");
  return File("block", "AUTOMOTIVE_DESIGN { 1 0 10303 214 3 1 1 }", d);
}

std::string MappedAssembly() {
  Data d(false);
  d.Application();
  int context = d.Context();
  int shared = d.Colour(0.2, 0.3, 0.7);  // the bolt's face and the whole plate

  std::vector<int> boltFaces, plateFaces;
  int boltSolid = d.Block("bolt", 0, 0, 0, 8, 8, 30, &boltFaces);
  int boltOrigin = 0, plateOrigin = 0;
  int bolt = PartRepresentation(d, "bolt", context, boltSolid, &boltOrigin);
  int plateSolid = d.Block("plate", 0, 0, 0, 60, 40, 5, &plateFaces);
  int plate = PartRepresentation(d, "plate", context, plateSolid, &plateOrigin);
  // boltFaces[5] is the bolt's top face at z = 30. The bolt solid gets a grey of its own, so that
  // face carries a colour other than its solid's.
  int boltStyles[] = {d.Styled(d.Colour(0.6, 0.6, 0.6), boltSolid), d.Styled(shared, boltFaces[5])};
  d.Add("MECHANICAL_DESIGN_GEOMETRIC_PRESENTATION_REPRESENTATION(''," + Refs({boltStyles[0], boltStyles[1]}) + "," +
        Ref(context) + ")");
  d.Add("MECHANICAL_DESIGN_GEOMETRIC_PRESENTATION_REPRESENTATION(''," + Refs({d.Styled(shared, plateSolid)}) + "," +
        Ref(context) + ")");

  // The sub-assembly places the bolt on the plate.
  int subOrigin = d.Axis(0, 0, 0);
  int boltMap = d.Add("REPRESENTATION_MAP(" + Ref(boltOrigin) + "," + Ref(bolt) + ")");
  int plateMap = d.Add("REPRESENTATION_MAP(" + Ref(plateOrigin) + "," + Ref(plate) + ")");
  // The bolt is 8 by 8 in plan, so at (26, 16, 5) it spans x 26 to 34 and y 16 to 24. That centres
  // it on the plate's middle (30, 20), standing on the plate's top at z = 5.
  int placedBolt = d.Mapped(boltMap, d.Axis(26, 16, 5));
  int placedPlate = d.Mapped(plateMap, d.Axis(0, 0, 0));
  int sub = d.Add("SHAPE_REPRESENTATION('bolted plate'," + Refs({subOrigin, placedBolt, placedPlate}) + "," +
                  Ref(context) + ")");
  // The top places the sub-assembly twice.
  int topOrigin = d.Axis(0, 0, 0);
  int subMap = d.Add("REPRESENTATION_MAP(" + Ref(subOrigin) + "," + Ref(sub) + ")");
  // The copies sit at y = 0 and y = 100; the plate spans 40 in y, so they don't overlap.
  int first = d.Mapped(subMap, d.Axis(0, 0, 0)), second = d.Mapped(subMap, d.Axis(0, 100, 0));
  int top = d.Add("SHAPE_REPRESENTATION('frame'," + Refs({topOrigin, first, second}) + "," + Ref(context) + ")");

  // Products are made once every representation exists, so each can be linked to its own.
  int topDefinition = d.Product("frame", top), subDefinition = d.Product("bolted plate", sub);
  int boltDefinition = d.Product("bolt", bolt), plateDefinition = d.Product("plate", plate);
  struct Usage {
    const char* id;
    int relating, related;
  } usages[] = {{"1", topDefinition, subDefinition},
                {"2", topDefinition, subDefinition},
                {"3", subDefinition, boltDefinition},
                {"4", subDefinition, plateDefinition}};
  // Usages 1 and 2 both go from the frame to the bolted plate, one for each placement of it. Each
  // usage gets its own PRODUCT_DEFINITION_SHAPE.
  for (const Usage& u : usages) {
    int usage = d.Add(std::string("NEXT_ASSEMBLY_USAGE_OCCURRENCE('") + u.id + "','','',"  + Ref(u.relating) + "," +
                      Ref(u.related) + ",$)");
    d.Add("PRODUCT_DEFINITION_SHAPE('Placement',''," + Ref(usage) + ")");
  }
  return File("frame", "AP242_MANAGED_MODEL_BASED_3D_ENGINEERING_MIM_LF { 1 0 10303 442 1 1 4 }", d);
}

std::map<std::string, int> TypeCounts(const std::string& text) {
  // Any status but Ok gives an empty map, just as a file with no data does.
  p21::MemorySource source(text);
  p21::File file;
  if (p21::ReadFile(source, file, nullptr) != p21::Status::Ok) return {};
  std::map<std::string, int> counts;
  // Each partial record of a complex instance counts under its own type, so a millimetre unit adds
  // one each to LENGTH_UNIT, NAMED_UNIT and SI_UNIT.
  for (const p21::Instance& instance : file.instances)
    for (const p21::Record& record : instance.records) ++counts[record.type];
  return counts;
}

}  // namespace stepfiles
