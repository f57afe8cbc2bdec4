-- A made-up implant system to try the program with. No such implants, sleeves or drills exist.
--
-- Saved cases name implants by company and order code and kits by id: never change those. The
-- makers' rules look for words in company and series names, so keep new names as plain as these.

-- The version's name begins with "Sample": by it the program knows the sample, also in a copy, and
-- every plan made with it says that it is not for surgery.
INSERT INTO version_history VALUES ('Sample 1.0', strftime('%s', '2025-01-01'));

INSERT INTO company (id, company) VALUES (1, 'Sample (not for clinical use)');

INSERT INTO surgical_kit (id, company_id, enum, name, description) VALUES
  (0,   1, 'NoKit',      'No kit',     'NoKit'),
  (900, 1, 'Sample_Kit', 'Sample kit', 'Sample guided kit (not for clinical use)');

-- Sleeves: plain tubes in three widths and three lengths.

CREATE TEMP TABLE width (id, name, inner_radius REAL, color);
INSERT INTO width VALUES
  (1, 'Narrow',  2.1, '230,200,70'),
  (2, 'Regular', 2.5, '170,180,195'),
  (3, 'Wide',    3.0, '110,160,230');

CREATE TEMP TABLE sleeve_length (length REAL);
INSERT INTO sleeve_length VALUES (4), (5), (6);

INSERT INTO sleeve (id, surgical_kit_id, order_code, name, description, color,
                    length, inner_radius, thickness)
  SELECT 10 * width.id + length, 900, printf('SMP-SL-%.0f-%.0f', 20 * inner_radius, 10 * length),
         printf('%s sleeve %g mm', name, length),
         printf('%s sample sleeve, bore %.1f mm, length %g mm', name, 2 * inner_radius, length),
         color, length, inner_radius, 0.5
  FROM width, sleeve_length;

UPDATE sleeve SET geom_param = json_object('Sleeve', json_object(
  'holeR', inner_radius, 'bodyR', inner_radius + thickness, 'L', length, 'H', 0));

INSERT INTO sleeve_model
  SELECT id, tube_model(inner_radius, inner_radius + thickness, length) FROM sleeve;

-- Implants: two series in four diameters. The short ones come in the larger diameters only.

INSERT INTO implant_series (id, series, priority) VALUES (1, 'Straight', 2), (2, 'Tapered', 1);

CREATE TEMP TABLE shape (series_id, code, apex_ratio, shortest);
INSERT INTO shape VALUES (1, 'ST', 0.85, 6), (2, 'TP', 0.55, 8);

CREATE TEMP TABLE platform (diameter REAL, color, width_id, shortest);
INSERT INTO platform VALUES
  (3.5, '235,205,80',  1, 8),
  (4.0, '90,190,130',  2, 8),
  (4.5, '90,150,230',  2, 6),
  (5.0, '190,120,210', 3, 6);

CREATE TEMP TABLE implant_length (length REAL);
INSERT INTO implant_length VALUES (6), (8), (10), (11.5), (13), (15);

INSERT INTO implant (company_id, series_id, order_code, diameter, length, appex_diam, surface_spec,
                     color, connection_type, default_sleeve_id)
  SELECT 1, series_id, printf('SMP-%s-%.0f-%03.0f', code, 10 * diameter, 10 * length),
         diameter, length, round(apex_ratio * diameter, 2), 'Blasted',
         color, json_object('type', 'hex', 'oral_buccal', '1,0,0'), 10 * width_id + 5
  FROM shape, platform, implant_length
  WHERE length >= max(shape.shortest, platform.shortest)
  ORDER BY series_id, diameter, length;

INSERT INTO implant_model
  SELECT id, threaded_implant_model(diameter, appex_diam, length) FROM implant;

-- Each implant takes the sleeves of its width at any whole distance from 2 to 9 mm.

CREATE TEMP TABLE distance (distance REAL);
INSERT INTO distance VALUES (2), (3), (4), (5), (6), (7), (8), (9);

INSERT INTO implant_sleeve (implant_id, sleeve_id, min_dist, max_dist)
  SELECT implant.id, sleeve.id, distance, distance
  FROM implant
  JOIN sleeve AS default_sleeve ON default_sleeve.id = implant.default_sleeve_id
  JOIN sleeve ON sleeve.inner_radius = default_sleeve.inner_radius
  JOIN distance
  ORDER BY implant.id, sleeve.id, distance;

-- A straight abutment for every implant. Its axis runs up from the shoulder.

INSERT INTO abutment (id, company_id, series, order_code, diameter, height, axis, color) VALUES
  (100, 1, 'Sample abutments', 'SMP-AB-STRAIGHT', 3.4, 5, '0 0 0 0 0 1', '220,220,230');
INSERT INTO abutment_model VALUES (100, straight_abutment_model(3.4, 5));
INSERT INTO implant_abutment SELECT id, 100 FROM implant;

-- Scan bodies: one on the implant, its flat towards the cheek, and one on the abutment, which the
-- program seats on the abutment's top. The Straight implants name the first as their default; the
-- others find it among their own. The longest Tapered one carries it on a made-up spacer of 0.5 mm.

INSERT INTO scanbody_series (id, series) VALUES (100, 'Sample scan bodies');
INSERT INTO scanbody (id, series_id, order_code, name, description, reference_plane_normal) VALUES
  (100, 100, 'SMP-SB-IMPLANT', 'Implant scan body',
   'Sample scan body on the implant (not for clinical use)', '{"oral_buccal": "1 0 0"}'),
  (101, 100, 'SMP-SB-ABUTMENT', 'Abutment scan body',
   'Sample scan body on the abutment (not for clinical use)', '{"oral_buccal": "1 0 0"}');
INSERT INTO scanbody_model VALUES
  (100, scan_body_model(3.4, 0.6, 8)), (101, scan_body_model(3.4, 0.6, 6));

INSERT INTO implant_scanbody (implant_id, scanbody_id, transformation)
  SELECT id, 100, CASE order_code WHEN 'SMP-TP-50-150'
    THEN '{"matrix": [1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0.5, 0, 0, 0, 1]}' ELSE '' END
  FROM implant;
UPDATE implant SET default_scanbody_id = 100 WHERE series_id = 1;
INSERT INTO scanbody_abutment (scanbody_id, abutment_id) VALUES (101, 100);
