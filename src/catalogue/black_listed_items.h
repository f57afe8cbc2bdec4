#pragma once

#include <set>
#include <string>

/// The companies, series and kits that an installation hides. Names are compared exactly.
class CBlackListedItems {
 public:
  using Names = std::set<std::string>;

  /// Replaces everything by the setting "blockedImplants": a JSON object with the arrays
  /// "Companys", "Series", "OrderCodes" and "Kits". Returns whether there was a text.
  bool load(const std::string& json);

  void blockCompany(const std::string& company) { m_companies.insert(company); }
  bool isCompanyBlackListed(const std::string& company) const {
    return m_companies.contains(company);
  }
  bool isSeriesBlackListed(const std::string& series) const { return m_series.contains(series); }
  const Names& getCompanies() const { return m_companies; }
  const Names& getOrderCodes() const { return m_orderCodes; }
  const Names& getKits() const { return m_kits; }

  /// Empty unless the text is a JSON object whose member `key` is an array.
  static Names readJsonStringArray(const std::string& json, const char* key);

 private:
  Names m_companies;
  Names m_series;
  Names m_orderCodes;
  Names m_kits;
};
