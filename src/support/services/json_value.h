#pragma once

#include <cstdint>
#include <iosfwd>
#include <map>
#include <memory>
#include <nlohmann/json_fwd.hpp>
#include <string>
#include <vector>

namespace zarn {

enum class JsonType { Null, Boolean, Integer, Float, String, Array, Object };

/// A JSON value. Parsing bad text and asking for another kind than it holds throw the JSON
/// library's exceptions, which derive from std::exception.
class IJsonValue {
 public:
  virtual ~IJsonValue() = default;

  virtual IJsonValue& assign(const IJsonValue& other) = 0;
  virtual bool equals(const IJsonValue& other) const = 0;

  virtual JsonType getType() const = 0;
  virtual bool isUnsigned() const = 0;
  virtual bool getBool() const = 0;
  /// Fractions are cut towards zero.
  virtual std::int64_t getInt64() const = 0;
  virtual std::uint64_t getUInt64() const = 0;
  virtual double getDouble() const = 0;
  virtual std::string getString() const = 0;
  /// Members and elements are copies.
  virtual std::map<std::string, std::shared_ptr<IJsonValue>> getObject() const = 0;
  virtual std::vector<std::shared_ptr<IJsonValue>> getArray() const = 0;

  /// Reads one value and leaves what follows it in the stream.
  virtual std::istream& read(std::istream& in) = 0;
  virtual void parse(const std::string& text) = 0;
  virtual std::string dump() const = 0;
  /// Indented by the stream's field width, compact without one.
  virtual std::ostream& write(std::ostream& out) const = 0;
};

class NlohmannJson final : public IJsonValue {
 public:
  NlohmannJson();
  explicit NlohmannJson(const nlohmann::json& value);
  ~NlohmannJson() override;

  IJsonValue& assign(const IJsonValue& other) override;
  bool equals(const IJsonValue& other) const override;
  JsonType getType() const override;
  bool isUnsigned() const override;
  bool getBool() const override;
  std::int64_t getInt64() const override;
  std::uint64_t getUInt64() const override;
  double getDouble() const override;
  std::string getString() const override;
  std::map<std::string, std::shared_ptr<IJsonValue>> getObject() const override;
  std::vector<std::shared_ptr<IJsonValue>> getArray() const override;
  std::istream& read(std::istream& in) override;
  void parse(const std::string& text) override;
  std::string dump() const override;
  std::ostream& write(std::ostream& out) const override;

 private:
  std::unique_ptr<nlohmann::json> m_value;
};

}  // namespace zarn
