-- The tables and views of an implant catalogue; docs/catalogue.md explains them.
-- Sizes are millimetres. Keep to what SQLite 3.15 knows: encrypted copies are read with it.

CREATE TABLE version_history (
  version    TEXT NOT NULL,
  created_at INTEGER NOT NULL
);

CREATE TABLE company (
  id      INTEGER PRIMARY KEY,
  company TEXT NOT NULL UNIQUE,
  hidden  INTEGER NOT NULL DEFAULT 0
);

-- Kits and sleeves

CREATE TABLE surgical_kit (
  id          INTEGER PRIMARY KEY,
  company_id  INTEGER NOT NULL REFERENCES company,
  enum        TEXT NOT NULL DEFAULT '',
  name        TEXT NOT NULL,
  description TEXT NOT NULL
);

CREATE TABLE sleeve (
  id              INTEGER PRIMARY KEY,
  surgical_kit_id INTEGER NOT NULL REFERENCES surgical_kit,
  order_code      TEXT NOT NULL,
  name            TEXT NOT NULL,
  description     TEXT NOT NULL,
  color           TEXT NOT NULL DEFAULT '',
  length          REAL NOT NULL CHECK (length > 0),
  inner_radius    REAL NOT NULL CHECK (inner_radius > 0),
  thickness       REAL NOT NULL CHECK (thickness >= 0),
  geom_param      TEXT NOT NULL DEFAULT ''
);

CREATE TABLE sleeve_model (
  sleeve_id INTEGER PRIMARY KEY REFERENCES sleeve,
  polfile   BLOB NOT NULL
);

-- Implants

CREATE TABLE implant_series (
  id       INTEGER PRIMARY KEY,
  series   TEXT NOT NULL,
  priority INTEGER NOT NULL DEFAULT 0
);

CREATE TABLE implant (
  id                  INTEGER PRIMARY KEY,
  company_id          INTEGER NOT NULL REFERENCES company,
  series_id           INTEGER NOT NULL REFERENCES implant_series,
  order_code          TEXT NOT NULL,
  diameter            REAL NOT NULL CHECK (diameter > 0),
  length              REAL NOT NULL CHECK (length > 0),
  appex_diam          REAL NOT NULL DEFAULT 0,
  collar_height       REAL NOT NULL DEFAULT 0,
  surface_spec        TEXT NOT NULL DEFAULT '',
  color               TEXT NOT NULL DEFAULT '200,200,200',
  orientation         TEXT NOT NULL DEFAULT '',
  connection_type     TEXT NOT NULL DEFAULT '',
  default_sleeve_id   INTEGER NOT NULL DEFAULT 0,
  default_scanbody_id INTEGER NOT NULL DEFAULT 0,
  is_fixation_pin     INTEGER NOT NULL DEFAULT 0,
  deleted             INTEGER NOT NULL DEFAULT 0,
  UNIQUE (order_code, company_id)
);

CREATE TABLE implant_model (
  implant_id INTEGER PRIMARY KEY REFERENCES implant,
  polfile    BLOB NOT NULL
);

CREATE TABLE implant_sleeve (
  implant_id   INTEGER NOT NULL REFERENCES implant,
  sleeve_id    INTEGER NOT NULL REFERENCES sleeve,
  min_dist     REAL NOT NULL,
  max_dist     REAL NOT NULL CHECK (max_dist >= min_dist),
  increment    REAL NOT NULL DEFAULT 0,
  drill_length REAL NOT NULL DEFAULT 0
);
CREATE INDEX implant_sleeve_of_pair ON implant_sleeve (implant_id, sleeve_id);

-- Abutments and their add-ons

CREATE TABLE abutment (
  id         INTEGER PRIMARY KEY,
  company_id INTEGER NOT NULL REFERENCES company,
  series     TEXT NOT NULL,
  order_code TEXT NOT NULL,
  diameter   REAL NOT NULL DEFAULT 0,
  height     REAL NOT NULL DEFAULT 0,
  angle      INTEGER NOT NULL DEFAULT 0,
  axis       TEXT NOT NULL DEFAULT '',
  color      TEXT NOT NULL DEFAULT '200,200,200',
  deleted    INTEGER NOT NULL DEFAULT 0
);

CREATE TABLE abutment_model (
  abutment_id INTEGER PRIMARY KEY REFERENCES abutment,
  polfile     BLOB NOT NULL
);

CREATE TABLE implant_abutment (
  implant_id  INTEGER NOT NULL REFERENCES implant,
  abutment_id INTEGER NOT NULL REFERENCES abutment
);

CREATE TABLE abutment_addon (
  id         INTEGER PRIMARY KEY,
  name       TEXT NOT NULL,
  order_code TEXT NOT NULL
);

CREATE TABLE abutment_addon_model (
  abutment_addon_id INTEGER PRIMARY KEY REFERENCES abutment_addon,
  polfile           BLOB NOT NULL,
  seed_pol          INTEGER
);

CREATE TABLE abutment_abutment_addon (
  abutment_id       INTEGER NOT NULL REFERENCES abutment,
  abutment_addon_id INTEGER NOT NULL REFERENCES abutment_addon,
  transformation    TEXT NOT NULL DEFAULT ''
);

-- Scan bodies

CREATE TABLE scanbody_series (
  id     INTEGER PRIMARY KEY,
  series TEXT NOT NULL
);

CREATE TABLE scanbody (
  id                     INTEGER PRIMARY KEY,
  series_id              INTEGER REFERENCES scanbody_series,
  order_code             TEXT NOT NULL,
  name                   TEXT NOT NULL DEFAULT '',
  description            TEXT NOT NULL DEFAULT '',
  transformation         TEXT NOT NULL DEFAULT '',
  reference_plane_normal TEXT NOT NULL DEFAULT '',
  geom_params            TEXT NOT NULL DEFAULT '',
  deleted                INTEGER NOT NULL DEFAULT 0
);

CREATE TABLE scanbody_model (
  scanbody_id INTEGER PRIMARY KEY REFERENCES scanbody,
  polfile     BLOB NOT NULL
);

CREATE TABLE implant_scanbody (
  implant_id     INTEGER NOT NULL REFERENCES implant,
  scanbody_id    INTEGER NOT NULL REFERENCES scanbody,
  transformation TEXT NOT NULL DEFAULT ''
);

CREATE TABLE scanbody_abutment (
  scanbody_id    INTEGER NOT NULL REFERENCES scanbody,
  abutment_id    INTEGER NOT NULL REFERENCES abutment,
  transformation TEXT NOT NULL DEFAULT ''
);

-- Views

CREATE VIEW implant_view AS
  SELECT implant.*, company.company, implant_series.series,
         implant_series.priority AS series_priority, implant_model.polfile
  FROM implant
  JOIN company ON company.id = implant.company_id
  JOIN implant_series ON implant_series.id = implant.series_id
  LEFT JOIN implant_model ON implant_model.implant_id = implant.id;

CREATE VIEW sleeve_view AS
  SELECT sleeve.id AS sleeve_id, surgical_kit.id AS kit_id, company.company, sleeve.order_code,
         sleeve.name AS sleeve_name, sleeve.description AS sleeve_description, sleeve.color,
         sleeve.geom_param, sleeve.length, sleeve.thickness, sleeve.inner_radius
  FROM sleeve
  JOIN surgical_kit ON surgical_kit.id = sleeve.surgical_kit_id
  JOIN company ON company.id = surgical_kit.company_id;

CREATE VIEW implant_sleeve_view AS
  SELECT DISTINCT implant_id, sleeve_id, order_code AS sorder_code, kit_id, company, sleeve_name,
         sleeve_description, color, geom_param, length, thickness, inner_radius
  FROM implant_sleeve JOIN sleeve_view USING (sleeve_id);

CREATE VIEW abutment_view AS
  SELECT abutment.*, company.company, abutment_model.polfile
  FROM abutment
  JOIN company ON company.id = abutment.company_id
  LEFT JOIN abutment_model ON abutment_model.abutment_id = abutment.id;

CREATE VIEW implant_abutment_view AS
  SELECT company.company, implant.order_code AS iorder_code, abutment.order_code AS aorder_code,
         abutment.series AS aseries
  FROM implant_abutment
  JOIN implant ON implant.id = implant_abutment.implant_id
  JOIN company ON company.id = implant.company_id
  JOIN abutment ON abutment.id = implant_abutment.abutment_id
  WHERE abutment.deleted = 0;

CREATE VIEW scanbody_view AS
  SELECT scanbody.id AS scanbody_id, scanbody.*, scanbody_series.series
  FROM scanbody LEFT JOIN scanbody_series ON scanbody_series.id = scanbody.series_id;
